/*
 * Turns UTF-8 text into folded characters that a search can compare one by one. Reading a unit
 * decodes the bytes, folds the character, and then looks one character ahead for a voiced mark
 * that joins a half-width kana. Bytes that do not decode come out as values above Unicode, one
 * byte at a time, so a reader moves on through damaged text.
 */
#include "SearchFold.h"

#include <QChar>

namespace {

// U+FF61..U+FF9F, the half-width forms of CJK punctuation and katakana, in full width.
constexpr char16_t kFullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

constexpr char32_t kVoicedMark = 0xFF9E;
constexpr char32_t kSemiVoicedMark = 0xFF9F;
// Above every character: a byte that starts no valid character folds to this plus the byte.
constexpr char32_t kInvalidByte = 0x110000;

bool takesVoicedMark(char32_t kana)
{
    // Plain and voiced kana alternate here, so the plain ones lie at even distances from カ. The
    // small ッ at 0x30C3 breaks the pattern, so ツ, テ and ト are named below.
    if (kana >= 0x30AB && kana <= 0x30C2)
        return (kana - 0x30AB) % 2 == 0; // カ キ ... チ
    // The ハ row goes in threes, plain, voiced, semi-voiced: ハ 0x30CF, バ 0x30D0, パ 0x30D1.
    return kana == 0x30C4 || kana == 0x30C6 || kana == 0x30C8 || kana == 0x30A6 || kana == 0x30EF
        || kana == 0x30F2 || (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0);
}

} // namespace

SearchFold::SearchFold(bool widthInsensitive, bool caseInsensitive)
    : m_width(widthInsensitive)
    , m_case(caseInsensitive)
{
}

char32_t SearchFold::fold(char32_t ch) const
{
    if (m_width) {
        // Ａ is 0xFF21, and 0xFF21 - 0xFEE0 is 0x41, A.
        if (ch >= 0xFF01 && ch <= 0xFF5E)
            ch -= 0xFEE0;
        else if (ch == 0x3000)
            ch = u' ';
        else if (ch >= 0xFF61 && ch <= 0xFF9F)
            ch = kFullWidthKana[ch - 0xFF61];
    }
    // Case comes after width, so that Ａ becomes A and then a.
    if (m_case) {
        if (ch < 0x80)
            return ch >= u'A' && ch <= u'Z' ? ch + 0x20 : ch;
        if (ch < kInvalidByte)
            return QChar::toCaseFolded(ch);
    }
    return ch;
}

char32_t SearchFold::composed(char32_t halfWidthKana, char32_t mark) const
{
    if (!m_width || halfWidthKana < 0xFF66 || halfWidthKana > 0xFF9D)
        return 0;
    const char32_t foldedBase = kFullWidthKana[halfWidthKana - 0xFF61];
    if (!takesVoicedMark(foldedBase))
        return 0;
    if (mark == kVoicedMark) {
        switch (foldedBase) {
        case 0x30A6:
            return 0x30F4; // ヴ
        case 0x30EF:
            return 0x30F7; // ヷ
        case 0x30F2:
            return 0x30FA; // ヺ
        default:
            return foldedBase + 1;
        }
    }
    if (mark == kSemiVoicedMark && foldedBase >= 0x30CF && foldedBase <= 0x30DB)
        return foldedBase + 2;
    return 0;
}

char32_t SearchFold::decode(const uchar *text, qsizetype size, qsizetype at, int *length)
{
    const uchar lead = text[at];
    *length = 1;
    if (lead < 0x80)
        return lead;
    int count;
    char32_t ch;
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up would pass 0x10FFFF.
    if (lead >= 0xC2 && lead < 0xE0) {
        count = 2;
        ch = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        count = 3;
        ch = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        count = 4;
        ch = lead & 0x07;
    } else {
        return kInvalidByte + lead;
    }
    if (size - at < count)
        return kInvalidByte + lead;
    for (int i = 1; i < count; ++i) {
        const uchar next = text[at + i];
        if ((next & 0xC0) != 0x80)
            return kInvalidByte + lead;
        ch = ch << 6 | (next & 0x3F);
    }
    // Indexed by the byte count: E0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
    // Surrogates are refused too.
    static constexpr char32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (ch < kSmallest[count] || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000))
        return kInvalidByte + lead;
    *length = count;
    return ch;
}

char32_t SearchFold::unitAt(const uchar *text, qsizetype size, qsizetype at, qsizetype *end) const
{
    const uchar lead = text[at];
    if (lead < 0x80) {
        *end = at + 1;
        return m_case && lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead;
    }
    int length;
    const char32_t raw = decode(text, size, at, &length);
    char32_t folded = fold(raw);
    *end = at + length;
    // Only a half-width kana takes the voiced mark after it: ｶﾞ is ガ, カﾞ stays two.
    if (m_width && raw >= 0xFF66 && raw <= 0xFF9D && size - *end >= 3) {
        int markLength;
        const char32_t mark = decode(text, size, *end, &markLength);
        if (const char32_t voiced = composed(raw, mark)) {
            folded = voiced;
            *end += markLength;
        }
    }
    return folded;
}
