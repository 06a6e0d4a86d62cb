#pragma once

#include <QtGlobal>

// Positions and sizes in the windows are given in twips, 1440 to the inch.
inline int twipsToPixels(int twips, qreal logicalDpi)
{
    return qRound(twips * logicalDpi / 1440.0);
}
