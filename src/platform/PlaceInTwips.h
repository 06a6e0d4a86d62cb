#pragma once

#include "Twips.h"

#include <QWidget>

// Places a widget of a window laid out in twips, at the screen's logical DPI.
inline void placeInTwips(QWidget *widget, int left, int top, int width, int height)
{
    const qreal dpi = widget->logicalDpiX();
    widget->setGeometry(twipsToPixels(left, dpi), twipsToPixels(top, dpi),
                        twipsToPixels(width, dpi), twipsToPixels(height, dpi));
}
