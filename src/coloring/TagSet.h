#pragma once

#include <QStringView>
#include <algorithm>
#include <bitset>
#include <vector>

// One character of a UTF-16 text: a surrogate pair is one, a lone
// surrogate stands for itself.
struct Character
{
    char32_t value;
    qsizetype units; // in UTF-16

    static Character at(QStringView text, qsizetype i)
    {
        const QChar first = text[i];
        if (first.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return { QChar::surrogateToUcs4(first, text[i + 1]), 2 };
        return { first.unicode(), 1 };
    }
};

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

private:
    std::bitset<0x10000> m_bmp;
    std::vector<char32_t> m_astral;
};
