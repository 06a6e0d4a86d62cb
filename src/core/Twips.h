#pragma once

#include <QtGlobal>

// Window positions and sizes are given in twips, 1440 to the inch: 15 twips
// a pixel at 96 dots per inch.
inline int twipsToPixels(int twips, qreal logicalDpi)
{
    return qRound(twips * logicalDpi / 1440.0);
}

inline int pixelsToTwips(int pixels, qreal logicalDpi)
{
    return qRound(pixels * 1440.0 / logicalDpi);
}
