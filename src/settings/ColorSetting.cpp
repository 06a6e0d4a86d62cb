/*
 * Converts colors to and from their settings text: reading tries the hexadecimal form first and
 * then signed decimal, writing gives decimal alone.
 */
#include "ColorSetting.h"

std::optional<Color> ColorFromSetting(const QString &text)
{
    const QStringView value = QStringView(text).trimmed();
    bool ok = false;
    if (value.startsWith(u"&H", Qt::CaseInsensitive)) {
        QStringView digits = value.sliced(2);
        if (digits.endsWith(u'&'))
            digits.chop(1);
        // A sign or a space inside is no part of the form.
        if (digits.isEmpty() || !digits.front().isLetterOrNumber())
            return std::nullopt;
        const uint number = digits.toUInt(&ok, 16);
        return ok ? std::optional<Color>(Color(number)) : std::nullopt;
    }
    // A signed parse: "4294967295" does not fit in 32 bits, so it gives none.
    const qint32 number = value.toInt(&ok);
    return ok ? std::optional<Color>(Color(number)) : std::nullopt;
}

QString ColorToSetting(Color color)
{
    return QString::number(qint32(color));
}
