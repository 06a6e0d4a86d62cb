#pragma once

#include <QtGlobal>

// How the search compares characters: with case folded (ASCII, the
// full-width letters, Unicode's simple case folding) and/or with widths
// folded (full-width ASCII to ASCII, the ideographic space to a space,
// half-width katakana to full-width, a half-width kana and its voiced mark
// to the one voiced kana). Text and pattern pass through the same fold.
class SearchFold
{
public:
    SearchFold(bool widthInsensitive, bool caseInsensitive);

    bool foldsAnything() const { return m_width || m_case; }

    // One character folded, without looking at the next.
    char32_t fold(char32_t ch) const;
    // The voiced or semi-voiced kana, full width, that a half-width kana
    // and the mark after it make together (ｶﾞ: ガ), or 0 where they make none.
    char32_t composed(char32_t halfWidthKana, char32_t mark) const;
    // Whether ch, raw, may be taken into the character before it.
    bool isVoicedMark(char32_t ch) const { return m_width && (ch == 0xFF9E || ch == 0xFF9F); }

    // The folded character of UTF-8 text that starts at byte at (a voiced
    // mark taken in), and in end the byte after it. A byte that starts no
    // valid character is a unit of its own that equals no character.
    char32_t unitAt(const uchar *text, qsizetype size, qsizetype at, qsizetype *end) const;

    // The character that starts at byte at, unfolded, and its length.
    static char32_t decode(const uchar *text, qsizetype size, qsizetype at, int *length);

private:
    bool m_width;
    bool m_case;
};
