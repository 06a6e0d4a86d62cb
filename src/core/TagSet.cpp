/*
 * Reads the tag text by code point, so a surrogate pair counts as one character, and sorts the
 * list before dropping repeats, which std::unique needs.
 */
#include "TagSet.h"

TagSet::TagSet(QStringView textTag)
{
    for (qsizetype i = 0; i < textTag.size();) {
        const Character ch = Character::at(textTag, i);
        if (ch.value < 0x10000)
            m_bmp.set(ch.value);
        else
            m_astral.push_back(ch.value);
        m_characters.push_back(ch.value);
        i += ch.units;
    }
    std::sort(m_characters.begin(), m_characters.end());
    m_characters.erase(std::unique(m_characters.begin(), m_characters.end()), m_characters.end());
}
