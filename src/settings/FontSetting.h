#pragma once

#include <QString>
#include <optional>

// Font values as the settings file holds them: the size as decimal text,
// the four styles as "True" or "False".

// The sizes a font dialog offers, in points.
inline constexpr double kMinFontSize = 1;
inline constexpr double kMaxFontSize = 1638;

// A size in points; none for text that is no number from kMinFontSize to
// kMaxFontSize, where text would be invisible or unreadable.
std::optional<double> FontSizeFromSetting(const QString &text);
// At most four decimals and no trailing zeros: 9, 10.5, 11.25.
QString FontSizeToSetting(double size);

// "True"/"False" in any case, or a whole number as Windows programs wrote
// them (0 false, anything else, -1 and 1 above all, true); none for
// anything else.
std::optional<bool> BooleanFromSetting(const QString &text);
QString BooleanToSetting(bool value);

// Whether the name is a font of this system, or one that Qt substitutes by
// one (the Windows font names the settings use).
bool FontExists(const QString &name);
