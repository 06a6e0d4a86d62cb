#pragma once

#include "Color.h"
#include "TagSet.h"

#include <QStringView>

// The coloring rule the settings give: a character that occurs anywhere in
// the tag characters takes the tag color, every other one the text color.
// Made once for each reading of the settings and shared, so that whatever
// colors text (typing, recoloring, a paste, the clipboard's RTF) follows the
// same rule.
class TagRule
{
public:
    TagRule(Color textColor, Color tagColor, QStringView textTag);
    Q_DISABLE_COPY_MOVE(TagRule)

    Color textColor() const { return m_textColor; }
    Color tagColor() const { return m_tagColor; }
    const TagSet &tags() const { return m_tags; }

private:
    Color m_textColor;
    Color m_tagColor;
    TagSet m_tags;
};
