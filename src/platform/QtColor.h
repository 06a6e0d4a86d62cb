/*
 * Converts colours channel by channel between Color and QColor, dropping QColor's alpha.
 */
#pragma once

#include "Color.h"

#include <QColor>

inline QColor toQColor(Color color)
{
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

inline Color fromQColor(const QColor &color)
{
    return colorFromRgb(color.red(), color.green(), color.blue());
}
