#pragma once

#include "Color.h"

#include <QString>

// The colors and tag characters that the coloring rule works with: a character
// that occurs anywhere in textTag takes tagColor, every other one textColor.
struct TagColoring
{
    Color textColor = 0;
    Color tagColor = 0;
    QString textTag;
};
