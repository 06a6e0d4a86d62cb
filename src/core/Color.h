#pragma once

#include <QtGlobal>

// A color as the settings file and the RTF builder hold it: 0x00BBGGRR,
// red in the low byte.
using Color = quint32;

constexpr Color colorFromRgb(int red, int green, int blue)
{
    return Color(red & 0xFF) | Color(green & 0xFF) << 8 | Color(blue & 0xFF) << 16;
}

constexpr int redOf(Color color)
{
    return int(color & 0xFF);
}

constexpr int greenOf(Color color)
{
    return int(color >> 8 & 0xFF);
}

constexpr int blueOf(Color color)
{
    return int(color >> 16 & 0xFF);
}
