/*
 * Stores both colors and builds the set of tag characters.
 */
#include "TagRule.h"

TagRule::TagRule(Color textColor, Color tagColor, QStringView textTag)
    : m_textColor(textColor)
    , m_tagColor(tagColor)
    , m_tags(textTag)
{
}
