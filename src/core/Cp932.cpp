#include "Cp932.h"

#include "CodePoint.h"
#include "Cp932Table.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr quint16 kUnmapped = Cp932Table::kUnmapped;
constexpr char16_t kReplacement = 0xFFFD;

quint16 codeOf(char16_t unit)
{
    return Cp932Table::kPages[Cp932Table::kPageIndex[unit >> 8] * 256 + (unit & 0xFF)];
}

// The code of every character of the Basic Multilingual Plane as the
// bytes it is written as, first byte lowest (a one-byte code has 0 above
// it), in one table made on first use: encoding from UTF-8 then looks each
// character up once.
const quint16 *writtenCodes()
{
    static const std::unique_ptr<quint16[]> codes = [] {
        auto table = std::make_unique<quint16[]>(0x10000);
        for (int unit = 0; unit < 0x10000; ++unit) {
            const quint16 c = codeOf(char16_t(unit));
            table[unit] = c == kUnmapped || c <= 0xFF ? c : quint16(c >> 8 | (c & 0xFF) << 8);
        }
        return table;
    }();
    return codes.get();
}

// Stands for bytes that start no character code page 932 could hold: it
// has no U+FFFF.
constexpr char16_t kNoCharacter = 0xFFFF;

struct Utf8Character
{
    char16_t ch;
    int length;
};

// The character of UTF-8 bytes at data[i] other than the usual three, and
// the bytes it takes: two bytes, or three at the very end; else
// kNoCharacter (cut off, overlong, four bytes long or no lead byte).
Utf8Character otherCharacterAt(const uchar *data, qsizetype size, qsizetype i)
{
    const uchar lead = data[i];
    if (lead >= 0xC2 && lead < 0xE0 && i + 1 < size && (data[i + 1] & 0xC0) == 0x80)
        return { char16_t((lead & 0x1F) << 6 | (data[i + 1] & 0x3F)), 2 };
    if (lead >= 0xE0 && lead < 0xF0 && i + 2 < size && (data[i + 1] & 0xC0) == 0x80
        && (data[i + 2] & 0xC0) == 0x80) {
        const char16_t ch
            = char16_t((lead & 0x0F) << 12 | (data[i + 1] & 0x3F) << 6 | (data[i + 2] & 0x3F));
        if (ch >= 0x800)
            return { ch, 3 };
    }
    return { kNoCharacter, 1 };
}

// Kana and kanji take three bytes, 1110xxxx 10xxxxxx 10xxxxxx, and are no
// overlong form when xxxx or the next bit is set: four bytes loaded at once
// (the first lowest) check it all in one step.
constexpr bool isThreeBytes(quint32 word)
{
    return (word & 0xC0C0F0) == 0x8080E0 && (word & 0x200F);
}

constexpr char16_t threeByteCharacter(quint32 word)
{
    return char16_t((word & 0x0F) << 12 | (word & 0x3F00) >> 2 | (word & 0x3F0000) >> 16);
}

// Two such characters side by side, in the first six of eight bytes: both
// checked and decoded at once, each field of both masked and shifted into
// its place by one operation. The second character comes out 24 bits up.
constexpr bool areThreeBytesTwice(quint64 word)
{
    return (word & 0xC0C0F0C0C0F0) == 0x8080E08080E0 && (word & 0x200F) && (word & 0x200F000000);
}

constexpr quint64 threeByteCharactersTwice(quint64 word)
{
    return (word & 0x0F00000F) << 12 | (word & 0x3F00003F00) >> 2 | (word & 0x3F00003F0000) >> 16;
}

// The character that starts at data[i], which is no ASCII.
inline Utf8Character characterAt(const uchar *data, qsizetype size, qsizetype i)
{
    if (i + 4 <= size) {
        quint32 word;
        std::memcpy(&word, data + i, 4);
        word = qFromLittleEndian(word);
        if (isThreeBytes(word))
            return { threeByteCharacter(word), 3 };
    }
    return otherCharacterAt(data, size, i);
}

// A written code of two bytes, which code page 932 has.
constexpr bool isPair(quint16 written)
{
    return written > 0xFF && written != kUnmapped;
}

// A one-byte code leaves a byte that the next one overwrites: UTF-8 took at
// least two.
inline uchar *writeCode(uchar *next, quint16 written)
{
    const quint16 bytes = qToLittleEndian(written);
    std::memcpy(next, &bytes, 2);
    return next + (written > 0xFF ? 2 : 1);
}

// Encodes UTF-8 text into out, which has room for as many bytes, in one
// pass written through a pointer; stops at the first character that code
// page 932 cannot hold, or bytes that start none, and gives its offset.
// Without kWrite it only looks for that character. Runs of ASCII and of
// other characters each have their own loop: a page alternates between
// them, and one loop that asks at each character costs twice the time.
template<bool kWrite> std::optional<qsizetype> encodeUtf8(QByteArrayView utf8, uchar *&out)
{
    const auto *data = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype size = utf8.size();
    const quint16 *const codes = writtenCodes();
    uchar *next = out;
    qsizetype i = 0;
    while (i < size) {
        // Code page 932 holds ASCII as itself; eight bytes without a high
        // bit are eight characters.
        for (quint64 word; i + 8 <= size; i += 8) {
            std::memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080)
                break;
            if constexpr (kWrite) {
                std::memcpy(next, &word, 8);
                next += 8;
            }
        }
        for (; i < size && data[i] < 0x80; ++i) {
            if constexpr (kWrite)
                *next++ = data[i];
        }
        while (i < size && data[i] >= 0x80) {
            // Japanese prose: kana and kanji two at a time, each written as
            // a pair of bytes, in a loop with a fixed step, so that the next
            // characters' place never waits for these ones' bytes.
            for (quint64 word; i + 8 <= size; i += 6) {
                std::memcpy(&word, data + i, 8);
                word = qFromLittleEndian(word);
                if (!areThreeBytesTwice(word))
                    break;
                const quint64 characters = threeByteCharactersTwice(word);
                const quint16 first = codes[characters & 0xFFFF];
                const quint16 second = codes[characters >> 24 & 0xFFFF];
                if (!isPair(first) || !isPair(second))
                    break;
                if constexpr (kWrite) {
                    const quint32 bytes = qToLittleEndian(quint32(first | second << 16));
                    std::memcpy(next, &bytes, 4);
                    next += 4;
                }
            }
            if (i >= size || data[i] < 0x80)
                break;
            const Utf8Character character = characterAt(data, size, i);
            const quint16 written = codes[character.ch];
            if (written == kUnmapped)
                return i;
            if constexpr (kWrite)
                next = writeCode(next, written);
            i += character.length;
        }
    }
    out = next;
    return std::nullopt;
}

// The character of a lead byte and the byte after it, or kUnmapped.
char16_t pairOf(uchar lead, uchar trail)
{
    if (trail < Cp932Table::kTrailFirst || trail > Cp932Table::kTrailLast)
        return Cp932Table::kUnmapped;
    const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81);
    return Cp932Table::kDoubleByte[row * Cp932Table::kTrailCount + trail - Cp932Table::kTrailFirst];
}

// Walks bytes once, handing each run of ASCII to onAscii, each other
// character to onChar and the offset of each byte that starts none to onBad,
// which returns whether to go on. A lead byte whose next byte is no trail
// byte stands alone, so that the next byte (a line feed, say) is read for
// what it is; an unassigned pair is skipped whole.
template<typename OnAscii, typename OnChar, typename OnBad>
void walk(QByteArrayView bytes, OnAscii onAscii, OnChar onChar, OnBad onBad)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        // Code page 932's first half is ASCII; at a character's start, eight
        // bytes without a high bit are eight characters.
        qsizetype ascii = i;
        for (quint64 word; ascii + 8 <= size; ascii += 8) {
            std::memcpy(&word, data + ascii, 8);
            if (word & 0x8080808080808080)
                break;
        }
        while (ascii < size && data[ascii] < 0x80)
            ++ascii;
        if (ascii > i) {
            onAscii(data + i, ascii - i);
            i = ascii;
            continue;
        }
        const uchar c = data[i];
        if (!Cp932::isLeadByte(c)) {
            onChar(Cp932Table::kSingleByte[c]);
            ++i;
            continue;
        }
        const uchar trail = i + 1 < size ? data[i + 1] : 0;
        const char16_t ch = i + 1 < size ? pairOf(c, trail) : Cp932Table::kUnmapped;
        if (ch != Cp932Table::kUnmapped) {
            onChar(ch);
            i += 2;
            continue;
        }
        if (!onBad(i))
            return;
        const bool isTrail = i + 1 < size && trail >= Cp932Table::kTrailFirst
            && trail <= Cp932Table::kTrailLast && trail != 0x7F;
        i += isTrail ? 2 : 1;
    }
}

// Writes the UTF-8 of bytes from next on; onBad(next) is told of a byte
// sequence that decodes to nothing, writes what stands for it and says
// whether to go on. Returns where the writing ended.
template<typename OnBad> uchar *writeUtf8(QByteArrayView bytes, uchar *next, OnBad onBad)
{
    walk(
        bytes,
        [&](const uchar *ascii, qsizetype length) {
            std::memcpy(next, ascii, length);
            next += length;
        },
        [&](char16_t ch) { next = putUtf8(next, ch); }, [&](qsizetype) { return onBad(next); });
    return next;
}

} // namespace

int Cp932::byteCount(char32_t ch)
{
    if (ch >= 0x10000)
        return 0;
    const quint16 c = codeOf(char16_t(ch));
    return c == kUnmapped ? 0 : (c > 0xFF ? 2 : 1);
}

quint16 Cp932::code(char32_t ch)
{
    return ch < 0x10000 ? codeOf(char16_t(ch)) : kUnmapped;
}

std::optional<qsizetype> Cp932::firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (codeOf(text[i].unicode()) == kUnmapped)
            return i;
    }
    return std::nullopt;
}

bool Cp932::isPair(uchar lead, uchar trail)
{
    return pairOf(lead, trail) != Cp932Table::kUnmapped;
}

std::optional<qsizetype> Cp932::firstUndecodable(QByteArrayView bytes)
{
    std::optional<qsizetype> bad;
    walk(
        bytes, [](const uchar *, qsizetype) {}, [](char16_t) {},
        [&](qsizetype offset) {
            bad = offset;
            return false;
        });
    return bad;
}

// Written through a pointer: QByteArray::append per byte was most of the
// time a large encode took.
QByteArray Cp932::encode(QStringView text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *next = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Code page 932 holds ASCII as itself.
        if (unit < 0x80) {
            *next++ = char(unit);
            continue;
        }
        const quint16 c = codeOf(unit);
        if (c == kUnmapped) {
            // A surrogate pair is one character: one '?' for both halves.
            i += Character::at(text, i).units - 1;
            *next++ = '?';
        } else if (c > 0xFF) {
            *next++ = char(c >> 8);
            *next++ = char(c & 0xFF);
        } else {
            *next++ = char(c);
        }
    }
    out.truncate(next - out.constData());
    return out;
}

std::optional<QByteArray> Cp932::fromUtf8(QByteArrayView utf8)
{
    // No character takes more bytes in code page 932 than in UTF-8.
    QByteArray out(utf8.size(), Qt::Uninitialized);
    auto *next = reinterpret_cast<uchar *>(out.data());
    if (encodeUtf8<true>(utf8, next))
        return std::nullopt;
    out.truncate(next - reinterpret_cast<const uchar *>(out.constData()));
    return out;
}

std::optional<qsizetype> Cp932::firstUnencodableInUtf8(QByteArrayView utf8)
{
    uchar *none = nullptr;
    return encodeUtf8<false>(utf8, none);
}

QString Cp932::decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *next = reinterpret_cast<char16_t *>(out.data());
    walk(
        bytes,
        [&](const uchar *ascii, qsizetype length) { next = std::copy_n(ascii, length, next); },
        [&](char16_t ch) { *next++ = ch; },
        [&](qsizetype) {
            *next++ = kReplacement;
            return true;
        });
    out.truncate(next - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

std::optional<QByteArray> Cp932::toUtf8(QByteArrayView bytes)
{
    // A byte makes at most three: a half-width katakana.
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    bool decodable = true;
    const uchar *const end = writeUtf8(bytes, reinterpret_cast<uchar *>(out.data()),
                                       [&](uchar *&) { return decodable = false; });
    if (!decodable)
        return std::nullopt;
    out.truncate(end - reinterpret_cast<const uchar *>(out.constData()));
    return out;
}

// A byte makes at most three: a half-width katakana, or U+FFFD.
char *Cp932::decodeToUtf8(QByteArrayView bytes, char *out)
{
    return reinterpret_cast<char *>(
        writeUtf8(bytes, reinterpret_cast<uchar *>(out), [](uchar *&next) {
            next = putUtf8(next, kReplacement);
            return true;
        }));
}

char *Cp932::decodeToUtf8Until(QByteArrayView bytes, char *out, qsizetype &bad)
{
    auto *next = reinterpret_cast<uchar *>(out);
    bad = -1;
    walk(
        bytes,
        [&](const uchar *ascii, qsizetype length) {
            std::memcpy(next, ascii, length);
            next += length;
        },
        [&](char16_t ch) { next = putUtf8(next, ch); },
        [&](qsizetype offset) {
            bad = offset;
            return false;
        });
    return reinterpret_cast<char *>(next);
}
