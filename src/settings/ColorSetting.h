#pragma once

#include "Color.h"

#include <QString>
#include <optional>

// Colors are stored as the signed decimal text of their 32-bit value.
inline std::optional<Color> ColorFromSetting(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? std::optional<Color>(Color(value)) : std::nullopt;
}

inline QString ColorToSetting(Color color)
{
    return QString::number(qint32(color));
}
