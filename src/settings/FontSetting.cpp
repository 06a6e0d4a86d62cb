/*
 * Parses and formats the font values of the settings file and looks font names up among the
 * installed families; text that does not convert gives an empty optional, so the caller picks the
 * default.
 */
#include "FontSetting.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>

std::optional<double> FontSizeFromSetting(const QString &text)
{
    bool ok = false;
    const double size = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(size) || size < kMinFontSize || size > kMaxFontSize)
        return std::nullopt;
    return size;
}

QString FontSizeToSetting(double size)
{
    // The four fixed decimals confine the cut to zeros after the point: 10 goes from "10.0000"
    // over "10." to "10".
    QString text = QString::number(size, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

std::optional<bool> BooleanFromSetting(const QString &text)
{
    const QString value = text.trimmed();
    if (value.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? std::optional<bool>(number != 0) : std::nullopt;
}

QString BooleanToSetting(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool FontExists(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    const QStringList families = QFontDatabase::families();
    const auto exists = [&](const QString &family) {
        return families.contains(family, Qt::CaseInsensitive);
    };
    const QStringList substitutes = QFont::substitutes(name);
    return exists(name) || std::any_of(substitutes.begin(), substitutes.end(), exists);
}
