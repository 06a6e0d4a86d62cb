#pragma once

#include "Color.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"

#include <QString>

// The colors of the editor's characters as a pattern: 'T' for the tag
// color, '.' for the text color, '?' for any other; one letter per
// character (a surrogate pair is one).
inline QString colorPattern(const RichTextBox &box, Color textColor, Color tagColor)
{
    QString pattern;
    box.ensureStyled();
    const ScintillaCalls sci(box);
    const long length = sci.length();
    for (long i = 0; i < length; i = sci.positionAfter(i)) {
        const Color fore = sci.styleFore(sci.styleAt(i));
        pattern += fore == tagColor ? u'T' : fore == textColor ? u'.' : u'?';
    }
    return pattern;
}
