#pragma once

#include "Color.h"

#include <QString>
#include <optional>

// Colors are stored as the signed decimal text of their 32-bit value; the
// hexadecimal form Windows programs wrote, "&H0000FF" (with or without a
// closing "&"), reads too. Anything else is none.
std::optional<Color> ColorFromSetting(const QString &text);

QString ColorToSetting(Color color);
