#pragma once

#include "CodePoint.h"

#include <QStringView>
#include <algorithm>
#include <bitset>
#include <vector>

// Answers "is this a tag character?" in constant time: a character is one
// when it occurs anywhere in the tag set, compared exactly.
class TagSet
{
public:
    explicit TagSet(QStringView textTag);

    bool contains(char32_t ch) const
    {
        if (ch < 0x10000)
            return m_bmp[ch];
        return std::find(m_astral.begin(), m_astral.end(), ch) != m_astral.end();
    }

    // Each tag character once, in ascending order.
    const std::vector<char32_t> &characters() const { return m_characters; }

private:
    std::bitset<0x10000> m_bmp;
    std::vector<char32_t> m_astral;
    std::vector<char32_t> m_characters;
};
