#include "FontSetting.h"

std::optional<double> FontSizeFromSetting(const QString &text)
{
    bool ok = false;
    const double size = text.trimmed().toDouble(&ok);
    if (!ok || size <= 0)
        return std::nullopt;
    return size;
}

QString FontSizeToSetting(double size)
{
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
    if (value.compare(u"true", Qt::CaseInsensitive) == 0 || value == u"-1")
        return true;
    if (value.compare(u"false", Qt::CaseInsensitive) == 0 || value == u"0")
        return false;
    return std::nullopt;
}

QString BooleanToSetting(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
