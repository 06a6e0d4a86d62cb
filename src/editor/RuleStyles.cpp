#include "RuleStyles.h"

#include "CodePoint.h"
#include "Sse2.h"
#include "TagSet.h"

#include <QtAlgorithms>
#include <algorithm>

namespace {

// With more ASCII tag characters, a table look-up for each byte costs less
// than a comparison with each of them.
constexpr std::size_t kMaxVectorTags = 16;
// With more prefixes, every character of several bytes is decoded.
constexpr std::size_t kMaxPrefixes = 8;

} // namespace

RuleStyles::RuleStyles(const TagSet &tags, char textStyle, char tagStyle)
    : m_tags(tags)
    , m_textStyle(textStyle)
    , m_tagStyle(tagStyle)
{
    m_byteStyles.fill(textStyle);
    for (const char32_t ch : tags.characters()) {
        if (ch < 0x80) {
            m_byteStyles[ch] = tagStyle;
            m_asciiTags.push_back(uchar(ch));
            continue;
        }
        // The UTF-8 lead byte and the first continuation byte.
        const int bytes = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        const Prefix prefix { uchar((0xF00 >> bytes) | (ch >> (6 * (bytes - 1)))),
                              uchar(0x80 | ((ch >> (6 * (bytes - 2))) & 0x3F)) };
        if (std::none_of(m_prefixes.begin(), m_prefixes.end(), [&](const Prefix &p) {
                return p.lead == prefix.lead && p.second == prefix.second;
            }))
            m_prefixes.push_back(prefix);
    }
}

void RuleStyles::write(const uchar *text, long length, char *styles) const
{
    long i = writeAsciiVectors(text, length, styles);
    for (; i < length; ++i)
        styles[i] = m_byteStyles[text[i]];
    if (!m_prefixes.empty())
        markWideTags(text, length, styles);
}

// The bytes up to the last whole vector, styled; how many.
long RuleStyles::writeAsciiVectors(const uchar *text, long length, char *styles) const
{
#ifdef ZELK_SSE2
    if (m_asciiTags.size() > kMaxVectorTags)
        return 0;
    const std::size_t count = m_asciiTags.size();
    __m128i tags[kMaxVectorTags];
    for (std::size_t k = 0; k < count; ++k)
        tags[k] = _mm_set1_epi8(char(m_asciiTags[k]));
    const __m128i textStyle = _mm_set1_epi8(m_textStyle);
    const __m128i toTagStyle = _mm_set1_epi8(char(m_textStyle ^ m_tagStyle));
    long i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = loadBytes(text + i);
        __m128i isTag = _mm_setzero_si128();
        for (std::size_t k = 0; k < count; ++k)
            isTag = _mm_or_si128(isTag, _mm_cmpeq_epi8(bytes, tags[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(styles + i),
                         _mm_xor_si128(textStyle, _mm_and_si128(isTag, toTagStyle)));
    }
    return i;
#else
    Q_UNUSED(text);
    Q_UNUSED(length);
    Q_UNUSED(styles);
    return 0;
#endif
}

// Gives the tag style to the characters of several bytes that are tag
// characters, found by their first two bytes.
void RuleStyles::markWideTags(const uchar *text, long length, char *styles) const
{
    long i = 0;
#ifdef ZELK_SSE2
    const bool byPrefix = m_prefixes.size() <= kMaxPrefixes;
    const std::size_t count = byPrefix ? m_prefixes.size() : 0;
    __m128i leads[kMaxPrefixes];
    __m128i seconds[kMaxPrefixes];
    for (std::size_t k = 0; k < count; ++k) {
        leads[k] = _mm_set1_epi8(char(m_prefixes[k].lead));
        seconds[k] = _mm_set1_epi8(char(m_prefixes[k].second));
    }
    const __m128i leadBits = _mm_set1_epi8(char(0xC0));
    // The second byte of the last one in the vector is read too.
    for (; i + 17 <= length; i += 16) {
        const __m128i first = loadBytes(text + i);
        __m128i starts;
        if (byPrefix) {
            const __m128i second = loadBytes(text + i + 1);
            starts = _mm_setzero_si128();
            for (std::size_t k = 0; k < count; ++k)
                starts = _mm_or_si128(starts,
                                      _mm_and_si128(_mm_cmpeq_epi8(first, leads[k]),
                                                    _mm_cmpeq_epi8(second, seconds[k])));
        } else {
            starts = _mm_cmpeq_epi8(_mm_and_si128(first, leadBits), leadBits);
        }
        for (quint64 mask = bitsOf(starts); mask; mask &= mask - 1)
            markIfTag(text, i + qCountTrailingZeroBits(mask), length, styles);
    }
#endif
    for (; i < length; ++i) {
        if (startsWideTag(text + i, length - i))
            markIfTag(text, i, length, styles);
    }
}

void RuleStyles::markIfTag(const uchar *text, long at, long length, char *styles) const
{
    int bytes;
    if (m_tags.contains(decodeUtf8(text + at, length - at, bytes)))
        std::fill_n(styles + at, bytes, m_tagStyle);
}

// Whether a tag character of several bytes may start at bytes.
bool RuleStyles::startsWideTag(const uchar *bytes, long available) const
{
    if (bytes[0] < 0xC0)
        return false;
    if (m_prefixes.size() > kMaxPrefixes)
        return true;
    return available > 1 && std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const Prefix &p) {
               return p.lead == bytes[0] && p.second == bytes[1];
           });
}
