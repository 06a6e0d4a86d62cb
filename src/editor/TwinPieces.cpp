#include "TwinPieces.h"

#include "StyleTable.h"

#include <QtAlgorithms>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#define ZELK_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr uchar kIdeographicLead = 0xE3;
constexpr uchar kIdeographicSecond = 0x80;
// The last bytes of U+3001 and U+3002.
constexpr uchar kComma = 0x81;
constexpr uchar kFullStop = 0x82;

#ifdef ZELK_SSE2
// Bit i: byte i of the 16 equals value.
quint64 bitsEqual(__m128i bytes, uchar value)
{
    return uint(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(value)))));
}
#endif

struct ByteClasses
{
    quint64 spaces = 0;
    quint64 endings = 0; // the last byte of an ideographic comma or full stop
    quint64 seconds = 0;
    quint64 leads = 0;
};

// The classes of the 64 bytes at bytes.
ByteClasses classesOf(const uchar *bytes)
{
    ByteClasses classes;
#ifdef ZELK_SSE2
    for (int i = 0; i < 64; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        classes.spaces |= bitsEqual(v, ' ') << i;
        classes.endings |= (bitsEqual(v, kComma) | bitsEqual(v, kFullStop)) << i;
        classes.seconds |= bitsEqual(v, kIdeographicSecond) << i;
        classes.leads |= bitsEqual(v, kIdeographicLead) << i;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const quint64 bit = quint64(1) << i;
        classes.spaces |= bytes[i] == ' ' ? bit : 0;
        classes.endings |= bytes[i] == kComma || bytes[i] == kFullStop ? bit : 0;
        classes.seconds |= bytes[i] == kIdeographicSecond ? bit : 0;
        classes.leads |= bytes[i] == kIdeographicLead ? bit : 0;
    }
#endif
    return classes;
}

// Bit i of word i / 64: the style of byte i is another than that of the
// byte before, or there is no byte i; the first byte counts as a change.
std::vector<quint64> styleChanges(const char *styles, long length)
{
    std::vector<quint64> changes(length / 64 + 2, ~quint64(0));
    for (long at = 0; at < length; at += 64) {
        quint64 word = 0;
        int i = 0;
#ifdef ZELK_SSE2
        if (at > 0 && at + 64 <= length) {
            for (; i < 64; i += 16) {
                const __m128i here
                    = _mm_loadu_si128(reinterpret_cast<const __m128i *>(styles + at + i));
                const __m128i before
                    = _mm_loadu_si128(reinterpret_cast<const __m128i *>(styles + at + i - 1));
                word |= quint64(~uint(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before))) & 0xFFFF)
                    << i;
            }
        }
#endif
        for (; i < 64; ++i) {
            const long byte = at + i;
            if (byte == 0 || byte >= length || styles[byte] != styles[byte - 1])
                word |= quint64(1) << i;
        }
        changes[at / 64] = word;
    }
    return changes;
}

// Of the 128 bits low and high, the bits from shift on.
quint64 bitsFrom(quint64 low, quint64 high, int shift)
{
    return low >> shift | high << (64 - shift);
}

// Bit i: the bytes 64 * word + i to 24 bytes further all have the style of
// the byte before them.
quint64 sameForAPiece(const std::vector<quint64> &changes, std::size_t word)
{
    static_assert(TwinPieces::kPieceBytes == 24);
    // Each step doubles the length of the stretches, on the two words at once.
    quint64 low = ~changes[word];
    quint64 high = ~changes[word + 1];
    const auto step = [](quint64 &lo, quint64 &hi, int shift) {
        lo &= bitsFrom(lo, hi, shift);
        hi &= hi >> shift;
    };
    step(low, high, 1);
    step(low, high, 2);
    step(low, high, 4);
    const quint64 low8 = low;
    const quint64 high8 = high;
    step(low, high, 8);
    return low & bitsFrom(low8, high8, 16);
}

long nextChange(const std::vector<quint64> &changes, long from)
{
    std::size_t word = from / 64;
    quint64 bits = changes[word] & (~quint64(0) << (from % 64));
    while (!bits)
        bits = changes[++word];
    return long(word * 64 + qCountTrailingZeroBits(bits));
}

} // namespace

QList<TwinPieces::Run> TwinPieces::longRuns(const char *styles, long length)
{
    const std::vector<quint64> changes = styleChanges(styles, length);
    QList<Run> runs;
    long from = 0;
    for (std::size_t word = 0; word + 1 < changes.size();) {
        const quint64 found = sameForAPiece(changes, word) & (~quint64(0) << (from % 64));
        if (!found) {
            ++word;
            from = long(word * 64);
            continue;
        }
        // The first byte of a run is a change: its stretch starts a byte later.
        const long start = long(word * 64 + qCountTrailingZeroBits(found)) - 1;
        const long end = nextChange(changes, start + kPieceBytes + 1);
        if (uchar(styles[start]) < StyleTable::kTwinOffset)
            runs.append({ start, end });
        from = end;
        word = end / 64;
    }
    return runs;
}

TwinPieces::TwinPieces(const uchar *text, long length)
    : m_text(text)
    , m_length(length)
    // A word more, so that the bits from any position can be read as one word.
    , m_breaks(length / 64 + 2)
{
    findBreaks();
}

void TwinPieces::findBreaks()
{
    quint64 seconds = 0;
    quint64 leads = 0;
    for (long at = 0; at < m_length; at += 64) {
        ByteClasses classes;
        if (at + 64 <= m_length) {
            classes = classesOf(m_text + at);
        } else {
            uchar last[64] = {};
            std::memcpy(last, m_text + at, m_length - at);
            classes = classesOf(last);
        }
        // The two bytes before the ending, from this word or the one before.
        const quint64 secondBefore = classes.seconds << 1 | seconds >> 63;
        const quint64 leadTwoBefore = classes.leads << 2 | leads >> 62;
        m_breaks[at / 64] = classes.spaces | (classes.endings & secondBefore & leadTwoBefore);
        seconds = classes.seconds;
        leads = classes.leads;
    }
}

quint64 TwinPieces::breaksFrom(long position) const
{
    const long word = position / 64;
    const int shift = int(position % 64);
    const quint64 low = m_breaks[word] >> shift;
    return shift == 0 ? low : low | m_breaks[word + 1] << (64 - shift);
}

void TwinPieces::cutRun(char *styles, Run run) const
{
    const char twinStyle = char(styles[run.start] + StyleTable::kTwinOffset);
    bool twin = false;
    for (long piece = run.start; piece < run.end; twin = !twin) {
        const long end = pieceEnd(piece, run.end);
        if (twin)
            std::memset(styles + piece, twinStyle, end - piece);
        piece = end;
    }
}

// Where the piece that starts at piece ends: after the first byte before the
// limit that ends a word or sentence, else at the limit and the rest of the
// character there.
long TwinPieces::pieceEnd(long piece, long runEnd) const
{
    const long limit = std::min(piece + kPieceBytes, runEnd);
    quint64 breaks = breaksFrom(piece) & ((quint64(1) << (limit - 1 - piece)) - 1);
    for (; breaks; breaks &= breaks - 1) {
        const long end = piece + qCountTrailingZeroBits(breaks) + 1;
        // An ideographic ending counts only with all its bytes in the piece.
        if (m_text[end - 1] == ' ' || end - 3 >= piece)
            return end;
    }
    long end = limit;
    while (end < runEnd && (m_text[end] & 0xC0) == 0x80)
        ++end;
    return end;
}

bool TwinPieces::endsPiece(const uchar *bytes, long end, long piece)
{
    const uchar byte = bytes[end - 1];
    return byte == ' '
        || (end - 3 >= piece && (byte == kComma || byte == kFullStop)
            && bytes[end - 2] == kIdeographicSecond && bytes[end - 3] == kIdeographicLead);
}
