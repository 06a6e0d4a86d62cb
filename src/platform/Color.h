#pragma once

#include <QColor>

// A color as the settings file and the RTF builder hold it: 0x00BBGGRR,
// red in the low byte.
using Color = quint32;

inline QColor toQColor(Color color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

inline Color fromQColor(const QColor &color)
{
    return Color(color.red()) | Color(color.green()) << 8 | Color(color.blue()) << 16;
}
