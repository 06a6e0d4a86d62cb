#pragma once

#include "Color.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "StyleTable.h"

#include <QString>
#include <algorithm>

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

// The longest run of one text or tag style, twins apart.
inline long longestRuleRun(const RichTextBox &box)
{
    box.ensureStyled();
    const ScintillaCalls sci(box);
    long longest = 0;
    long run = 0;
    for (long i = 0; i < sci.length(); ++i) {
        const int style = sci.styleAt(i);
        run = i > 0 && sci.styleAt(i - 1) == style ? run + 1 : 1;
        if (style < StyleTable::kFirstFreeStyle)
            longest = std::max(longest, run);
    }
    return longest;
}
