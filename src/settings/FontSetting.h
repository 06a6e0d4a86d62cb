#pragma once

#include <QString>
#include <optional>

// Font values as the settings file holds them: the size as decimal text,
// the four styles as "True" or "False".

// A size in points; none for text that is no positive number.
std::optional<double> FontSizeFromSetting(const QString &text);
// At most four decimals and no trailing zeros: 9, 10.5, 11.25.
QString FontSizeToSetting(double size);

// "True"/"False" in any case, or -1/0 as Windows programs wrote them; none
// for anything else.
std::optional<bool> BooleanFromSetting(const QString &text);
QString BooleanToSetting(bool value);
