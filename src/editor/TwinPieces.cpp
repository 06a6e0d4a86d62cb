#include "TwinPieces.h"

#include "Sse2.h"
#include "StyleTable.h"

#include <QtAlgorithms>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr uchar kIdeographicLead = 0xE3;
constexpr uchar kIdeographicSecond = 0x80;
// The last bytes of U+3001 and U+3002.
constexpr uchar kComma = 0x81;
constexpr uchar kFullStop = 0x82;
// Printable ASCII, and kana, CJK symbols and ideographs and full-width forms
// are each drawn alone, not shaped with their neighbours: a cut between two
// of them changes nothing on screen.
bool isAsciiAlone(uchar byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// Whether lead, second and third are the UTF-8 of a character drawn alone:
// U+3000-U+30FF but for its combining marks, U+3400-U+9FFF and
// U+FF00-U+FFEF. The text is valid UTF-8: such a lead starts three bytes.
bool isTripleAlone(uchar lead, uchar second, uchar third)
{
    if (lead == 0xE3) {
        const bool marks = (second == 0x80 && third >= 0xAA && third <= 0xAF)
            || (second == 0x82 && (third == 0x99 || third == 0x9A));
        return (second <= 0x83 || second >= 0x90) && !marks;
    }
    if (lead == 0xEF)
        return (second >= 0xBC && second <= 0xBE) || (second == 0xBF && third <= 0xAF);
    return lead >= 0xE4 && lead <= 0xE9;
}

#ifdef ZELK_SSE2
__m128i bytesEqual(__m128i bytes, uchar value)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(value)));
}

// Whether each byte is from low to high: one subtraction wraps the others
// round above high - low.
__m128i bytesWithin(__m128i bytes, uchar low, uchar high)
{
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(char(low)));
    return _mm_cmpeq_epi8(_mm_subs_epu8(offset, _mm_set1_epi8(char(high - low))),
                          _mm_setzero_si128());
}

// As isAsciiAlone, sixteen bytes at once.
__m128i asciiAloneIn(__m128i bytes)
{
    return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)),
                         _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)));
}

// As isTripleAlone, sixteen triples at once.
__m128i triplesAloneIn(__m128i lead, __m128i second, __m128i third)
{
    const __m128i marks
        = _mm_or_si128(_mm_and_si128(bytesEqual(second, 0x80), bytesWithin(third, 0xAA, 0xAF)),
                       _mm_and_si128(bytesEqual(second, 0x82), bytesWithin(third, 0x99, 0x9A)));
    const __m128i kana = _mm_andnot_si128(_mm_or_si128(bytesWithin(second, 0x84, 0x8F), marks),
                                          bytesEqual(lead, 0xE3));
    const __m128i fullWidth = _mm_and_si128(
        bytesEqual(lead, 0xEF),
        _mm_or_si128(bytesWithin(second, 0xBC, 0xBE),
                     _mm_and_si128(bytesEqual(second, 0xBF), bytesWithin(third, 0x80, 0xAF))));
    return _mm_or_si128(_mm_or_si128(kana, fullWidth), bytesWithin(lead, 0xE4, 0xE9));
}
#endif

// Longer than any piece of valid UTF-8: a piece is styled by one store of
// this many bytes.
constexpr long kStoreBytes = 32;

// Of 128 bits, low then high, the 64 from shift (0 to 63) on.
quint64 bitsFrom(quint64 low, quint64 high, uint shift)
{
    // In two steps: a shift by 64 is undefined.
    return low >> shift | (high << 1) << (63 - shift);
}

// At least kBitsRead bits of masks, kept in little-endian order, from
// position on: one read of the bytes they are in.
constexpr int kBitsRead = 56;
quint64 bitsFrom(const quint64 *masks, long position)
{
    const auto *bytes = reinterpret_cast<const uchar *>(masks);
    return qFromLittleEndian<quint64>(bytes + position / 8) >> (position % 8);
}

quint64 lowBits(long count)
{
    return (quint64(1) << count) - 1;
}

// What a piece's end is found from.
struct Masks
{
    const quint64 *breaks;
    const quint64 *continuations;
    const uchar *text;
};

// The end of many continuation bytes: no UTF-8 of a character.
long longCharacterEnd(const uchar *text, long from, long runEnd)
{
    long end = from;
    while (end < runEnd && isContinuation(text[end]))
        ++end;
    return end;
}

// Where the piece that starts at piece ends: after the first byte before the
// limit that ends a word or sentence, else at the limit and the rest of the
// character there. Both are worked out and one taken without a branch: a
// guess would be wrong half the time.
long pieceEnd(const Masks &masks, long piece, long runEnd)
{
    const long limit = std::min(piece + TwinPieces::kPieceBytes, runEnd);
    // A piece starts where a character does: an ideographic ending found is
    // all in it.
    const quint64 breaks = bitsFrom(masks.breaks, piece) & lowBits(limit - 1 - piece);
    const long rest = long(qCountTrailingZeroBits(~bitsFrom(masks.continuations, limit)));
    if (rest >= kBitsRead) [[unlikely]]
        return longCharacterEnd(masks.text, limit, runEnd);
    const long atBreak = piece + long(qCountTrailingZeroBits(breaks)) + 1;
    const long atLimit = std::min(limit + rest, runEnd);
    const long takeBreak = -long(breaks != 0);
    return (atBreak & takeBreak) | (atLimit & ~takeBreak);
}

// Bit i: the parity of bits 0 to i.
quint64 prefixParity(quint64 bits)
{
    for (uint shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

// Whether more than a piece of zeros follow each other in bits.
bool hasLongGap(quint64 zeros)
{
    static_assert(TwinPieces::kPieceBytes == 24);
    zeros &= zeros >> 1;
    zeros &= zeros >> 2;
    zeros &= zeros >> 4;
    const quint64 eight = zeros;
    zeros &= zeros >> 8;
    return (zeros & eight >> 16) != 0;
}

// Where the pieces that start at piece end, as many as one read of the masks
// shows, when no two possible ends there are more than a piece apart: then
// each is an end, and the pieces need no walk one by one. Bit i of twins:
// the byte at piece + i is in the second, fourth ... of them. The piece that
// starts at the end returned is in twins too; piece itself is returned when
// the ends are too far apart.
long piecesEnd(const Masks &masks, long piece, long runEnd, quint64 &twins)
{
    const long window = std::min<long>(kBitsRead, runEnd - piece);
    quint64 starts = (bitsFrom(masks.breaks, piece) << 1 | 1) & lowBits(window);
    if (window < kBitsRead)
        starts |= quint64(1) << window;
    const long last = 63 - long(qCountLeadingZeroBits(starts));
    if (last == 0 || hasLongGap(~starts & lowBits(last)))
        return piece;
    twins = ~prefixParity(starts);
    return piece + last;
}

// Stores count bytes of style, or of its twin where twins has a bit, and up
// to fifteen more.
void storeTwins(char *out, quint64 twins, long count, char style)
{
#ifdef ZELK_SSE2
    const __m128i base = _mm_set1_epi8(style);
    const __m128i offset = _mm_set1_epi8(char(StyleTable::kTwinOffset));
    const __m128i select = _mm_set1_epi64x(qint64(0x8040201008040201));
    constexpr quint64 kEveryByte = 0x0101010101010101;
    for (long i = 0; i < count; i += 16, twins >>= 16) {
        const __m128i spread = _mm_set_epi64x(qint64((twins >> 8 & 0xFF) * kEveryByte),
                                              qint64((twins & 0xFF) * kEveryByte));
        const __m128i isTwin = _mm_cmpeq_epi8(_mm_and_si128(spread, select), select);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_add_epi8(base, _mm_and_si128(isTwin, offset)));
    }
#else
    for (long i = 0; i < count; ++i)
        out[i] = char(style + (twins >> i & 1) * StyleTable::kTwinOffset);
#endif
}

// Bit i for the byte 64 * word + i: a piece may end after it; it continues
// a UTF-8 character; it is printable ASCII; it ends three of a character
// drawn alone.
struct ByteClasses
{
    quint64 breaks = 0;
    quint64 continuations = 0;
    quint64 asciiAlone = 0;
    quint64 triplesAlone = 0;
};

void addClassesAt(ByteClasses &classes, const uchar *text, long at, quint64 bit)
{
    const uchar byte = text[at];
    if (byte == ' '
        || (at >= 2 && (byte == kComma || byte == kFullStop) && text[at - 1] == kIdeographicSecond
            && text[at - 2] == kIdeographicLead))
        classes.breaks |= bit;
    if (isContinuation(byte))
        classes.continuations |= bit;
    if (isAsciiAlone(byte))
        classes.asciiAlone |= bit;
    if (at >= 2 && isTripleAlone(text[at - 2], text[at - 1], byte))
        classes.triplesAlone |= bit;
}

#ifdef ZELK_SSE2
// As addClassesAt, of 64 bytes, sixteen at once with the two bytes before
// each.
ByteClasses classesOfBlock(const uchar *block)
{
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i comma = _mm_set1_epi8(char(kComma));
    const __m128i fullStop = _mm_set1_epi8(char(kFullStop));
    const __m128i second = _mm_set1_epi8(char(kIdeographicSecond));
    const __m128i lead = _mm_set1_epi8(char(kIdeographicLead));
    const __m128i topBits = _mm_set1_epi8(char(0xC0));
    const __m128i continuation = _mm_set1_epi8(char(0x80));
    ByteClasses classes;
    for (int i = 0; i < 64; i += 16) {
        const uchar *bytes = block + i;
        const __m128i here = loadBytes(bytes);
        const __m128i ending = _mm_and_si128(
            _mm_or_si128(_mm_cmpeq_epi8(here, comma), _mm_cmpeq_epi8(here, fullStop)),
            _mm_and_si128(_mm_cmpeq_epi8(loadBytes(bytes - 1), second),
                          _mm_cmpeq_epi8(loadBytes(bytes - 2), lead)));
        classes.breaks |= bitsOf(_mm_or_si128(_mm_cmpeq_epi8(here, space), ending)) << i;
        const __m128i continues = _mm_cmpeq_epi8(_mm_and_si128(here, topBits), continuation);
        classes.continuations |= bitsOf(continues) << i;
        classes.asciiAlone |= bitsOf(asciiAloneIn(here)) << i;
        classes.triplesAlone
            |= bitsOf(triplesAloneIn(loadBytes(bytes - 2), loadBytes(bytes - 1), here)) << i;
    }
    return classes;
}
#endif

// The classes of the bytes from at to 64 further or the end of the text; the
// first word reads no byte before the text, nor the last one after it.
ByteClasses classesAt(const uchar *text, long length, long at)
{
#ifdef ZELK_SSE2
    if (at >= 64 && at + 64 <= length)
        return classesOfBlock(text + at);
#endif
    ByteClasses classes;
    for (long i = at; i < std::min(at + 64, length); ++i)
        addClassesAt(classes, text, i, quint64(1) << (i - at));
    return classes;
}

// A piece may also end between two characters drawn alone: after the last
// byte of one, where the next starts.
quint64 cutsBetweenAlone(const ByteClasses &word, const ByteClasses &next)
{
    const quint64 nextStartsAlone = bitsFrom(word.asciiAlone, next.asciiAlone, 1)
        | bitsFrom(word.triplesAlone, next.triplesAlone, 3);
    return (word.asciiAlone | word.triplesAlone) & nextStartsAlone;
}

int twinOf(int style)
{
    return style < StyleTable::kTwinOffset ? style + StyleTable::kTwinOffset
                                           : style - StyleTable::kTwinOffset;
}

long characterEnd(const uchar *text, long at, long end)
{
    ++at;
    while (at < end && isContinuation(text[at]))
        ++at;
    return at;
}

// The end of the piece from piece: a piece's bytes and the rest of their character.
long insertedPieceEnd(const uchar *text, long piece, long end)
{
    long at = piece;
    do
        at = characterEnd(text, at, end);
    while (at < end && at - piece < TwinPieces::kPieceBytes);
    return at;
}

void turnToTwins(char *styles, long from, long to)
{
    for (long i = from; i < to; ++i)
        styles[i] = char(twinOf(uchar(styles[i])));
}

// One run over all of the range, whose pieces alternate from either end: when
// neither it nor its turn keeps apart from both pieces beside it, a piece of
// more than one character is split after its first, which turns the pieces
// after it. Without such a piece (each character is one), two join.
void keepRunApart(const uchar *text, char *styles, long length, int before, int after)
{
    const int first = uchar(styles[0]);
    const int last = uchar(styles[length - 1]);
    if (first != before && last != after)
        return;
    if (twinOf(first) != before && twinOf(last) != after) {
        turnToTwins(styles, 0, length);
        return;
    }
    if (first == before)
        turnToTwins(styles, 0, length);
    for (long piece = 0; piece < length;) {
        long end = piece + 1;
        while (end < length && styles[end] == styles[piece])
            ++end;
        if (const long split = characterEnd(text, piece, end); split < end) {
            turnToTwins(styles, split, length);
            return;
        }
        piece = end;
    }
}

} // namespace

void TwinPieces::cutInserted(const uchar *text, char *styles, long length, int before, int after)
{
    for (long run = 0; run < length;) {
        long end = run + 1;
        while (end < length && styles[end] == styles[run])
            ++end;
        if (uchar(styles[run]) < StyleTable::kTwinOffset)
            cutInsertedRun(text, styles, run, end, run == 0 ? before : -1,
                           end == length ? after : -1);
        run = end;
    }
}

// The first piece takes whichever of the style and its twin the piece before
// has not; when the last would then join the piece after, all turn to the
// other if the piece before allows, else one piece more turns the last. A
// single character between pieces of both has to join one.
void TwinPieces::cutInsertedRun(const uchar *text, char *styles, long start, long end, int before,
                                int after)
{
    int style = uchar(styles[start]);
    if (before == style)
        style = twinOf(style);
    int last = style;
    for (long piece = insertedPieceEnd(text, start, end); piece < end;
         piece = insertedPieceEnd(text, piece, end))
        last = twinOf(last);
    bool turn = after == last;
    if (turn && before != twinOf(style)) {
        style = twinOf(style);
        turn = false;
    }
    for (long piece = start; piece < end;) {
        const long pieceEnd = insertedPieceEnd(text, piece, end);
        const long firstEnd = characterEnd(text, piece, end);
        if (turn && firstEnd < pieceEnd) {
            std::fill(styles + piece, styles + firstEnd, char(style));
            style = twinOf(style);
            piece = firstEnd;
            turn = false;
        }
        std::fill(styles + piece, styles + pieceEnd, char(style));
        style = twinOf(style);
        piece = pieceEnd;
    }
}

void TwinPieces::keepApart(const uchar *text, char *styles, long length, int before, int after)
{
    const int firstBase = StyleTable::baseOf(uchar(styles[0]));
    long firstEnd = 1;
    while (firstEnd < length && StyleTable::baseOf(uchar(styles[firstEnd])) == firstBase)
        ++firstEnd;
    if (firstEnd == length) {
        keepRunApart(text, styles, length, before, after);
        return;
    }
    if (uchar(styles[0]) == before)
        turnToTwins(styles, 0, firstEnd);
    if (uchar(styles[length - 1]) != after)
        return;
    const int lastBase = StyleTable::baseOf(uchar(styles[length - 1]));
    long lastStart = length - 1;
    while (StyleTable::baseOf(uchar(styles[lastStart - 1])) == lastBase)
        --lastStart;
    turnToTwins(styles, lastStart, length);
}

void TwinPieces::cut(const uchar *text, char *styles, long length)
{
    TwinPieces(text, styles, length).cutLongRuns();
}

TwinPieces::TwinPieces(const uchar *text, char *styles, long length)
    : m_text(text)
    , m_styles(styles)
    , m_length(length)
    , m_changes(length / 64 + 2, ~quint64(0))
    , m_breaks(length / 64 + 2)
    , m_continuations(length / 64 + 2)
{
    findChanges();
    findBreaks();
}

// The first word reads no byte before the styles, nor the last one after them.
void TwinPieces::findChanges()
{
    long at = std::min<long>(64, m_length);
    findChangesOneByOne(0, at);
#ifdef ZELK_SSE2
    for (; at + 64 <= m_length; at += 64) {
        quint64 changes = 0;
        for (int i = 0; i < 64; i += 16) {
            const char *styles = m_styles + at + i;
            changes |= (bitsOf(_mm_cmpeq_epi8(loadBytes(styles), loadBytes(styles - 1))) ^ 0xFFFF)
                << i;
        }
        m_changes[at / 64] = changes;
    }
#endif
    findChangesOneByOne(at, m_length);
}

void TwinPieces::findChangesOneByOne(long from, long to)
{
    for (long at = std::max(from, 1L); at < to; ++at) {
        if (m_styles[at] == m_styles[at - 1])
            m_changes[std::size_t(at) / 64] &= ~(quint64(1) << (at % 64));
    }
}

// Word by word, a word behind: the cuts between characters drawn alone need
// the start of the next word, and no masks but the two kept are stored.
void TwinPieces::findBreaks()
{
    ByteClasses previous = classesAt(m_text, m_length, 0);
    for (std::size_t word = 1; word < m_breaks.size(); ++word) {
        const ByteClasses current = classesAt(m_text, m_length, long(word * 64));
        m_breaks[word - 1] = qToLittleEndian(previous.breaks | cutsBetweenAlone(previous, current));
        m_continuations[word - 1] = qToLittleEndian(previous.continuations);
        previous = current;
    }
    m_breaks.back() = qToLittleEndian(previous.breaks);
    m_continuations.back() = qToLittleEndian(previous.continuations);
}

// Bit i: the bytes 64 * word + i to a piece further all have the style of
// the byte before them.
quint64 TwinPieces::sameForAPiece(std::size_t word) const
{
    static_assert(kPieceBytes == 24);
    // Each step doubles the length of the stretches, over two words at once.
    quint64 low = ~m_changes[word];
    quint64 high = ~m_changes[word + 1];
    const auto step = [&](uint shift) {
        low &= bitsFrom(low, high, shift);
        high &= high >> shift;
    };
    step(1);
    step(2);
    step(4);
    const quint64 low8 = low;
    const quint64 high8 = high;
    step(8);
    return low & bitsFrom(low8, high8, 16);
}

long TwinPieces::nextChange(long from) const
{
    std::size_t word = std::size_t(from) / 64;
    quint64 bits = m_changes[word] & ~lowBits(from % 64);
    while (!bits)
        bits = m_changes[++word];
    return long(word * 64 + qCountTrailingZeroBits(bits));
}

void TwinPieces::cutLongRuns()
{
    long from = 0;
    for (std::size_t word = 0; word + 1 < m_changes.size();) {
        const quint64 found = sameForAPiece(word) & ~lowBits(from % 64);
        if (!found) {
            from = long(++word * 64);
            continue;
        }
        // The first byte of a run is a change: its stretch starts a byte later.
        const long start = long(word * 64 + qCountTrailingZeroBits(found)) - 1;
        const long end = nextChange(start + kPieceBytes + 1);
        if (uchar(m_styles[start]) < StyleTable::kTwinOffset)
            cutRun(start, end);
        from = end;
        word = std::size_t(end) / 64;
    }
}

void TwinPieces::cutRun(long start, long end)
{
    // In locals: a store of styles, of chars, might change any member.
    char *const out = m_styles;
    const Masks masks { m_breaks.data(), m_continuations.data(), m_text };
    char styles[2][kStoreBytes];
    std::memset(styles[0], out[start], kStoreBytes);
    std::memset(styles[1], out[start] + StyleTable::kTwinOffset, kStoreBytes);
    // Each piece, or the pieces that one read of the masks shows, is stored
    // whole, beyond its end too, and the next stores over that; the styles
    // after the run are put back.
    const bool storeWhole = end + kStoreBytes <= m_length;
    char after[kStoreBytes];
    if (storeWhole)
        std::memcpy(after, out + end, kStoreBytes);
    int twin = 0;
    for (long piece = start; piece < end;) {
        quint64 twins = 0;
        const long last = storeWhole ? piecesEnd(masks, piece, end, twins) : piece;
        if (last > piece) {
            twins ^= -quint64(twin);
            storeTwins(out + piece, twins, last - piece, styles[0][0]);
            twin = int(twins >> (last - piece) & 1);
            piece = last;
            continue;
        }
        const long next = pieceEnd(masks, piece, end);
        if (storeWhole && next - piece <= kStoreBytes)
            std::memcpy(out + piece, styles[twin], kStoreBytes);
        else
            std::memset(out + piece, styles[twin][0], next - piece);
        piece = next;
        twin ^= 1;
    }
    if (storeWhole)
        std::memcpy(out + end, after, kStoreBytes);
}

bool TwinPieces::endsPiece(const uchar *bytes, long end, long piece, long length)
{
    const uchar byte = bytes[end - 1];
    if (byte == ' '
        || (end - 3 >= piece && (byte == kComma || byte == kFullStop)
            && bytes[end - 2] == kIdeographicSecond && bytes[end - 3] == kIdeographicLead))
        return true;
    const bool endsAlone
        = isAsciiAlone(byte) || (end >= 3 && isTripleAlone(bytes[end - 3], bytes[end - 2], byte));
    const bool startsAlone = end < length
        && (isAsciiAlone(bytes[end])
            || (end + 3 <= length && isTripleAlone(bytes[end], bytes[end + 1], bytes[end + 2])));
    return endsAlone && startsAlone;
}
