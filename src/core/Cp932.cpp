#include "Cp932.h"

#include "CodePoint.h"
#include "Cp932Table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint16 kUnmapped = Cp932Table::kUnmapped;
constexpr char16_t kReplacement = 0xFFFD;

quint16 codeOf(char16_t unit)
{
    return Cp932Table::kPages[Cp932Table::kPageIndex[unit >> 8] * 256 + (unit & 0xFF)];
}

enum class Unmapped { AsQuestionMark, Refuse };

// Written through a pointer in one pass: QByteArray::append per byte, and
// a second pass to look for what cannot be held, were most of the time a
// large save took.
std::optional<QByteArray> encodeText(QStringView text, Unmapped unmapped)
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
            if (unmapped == Unmapped::Refuse)
                return std::nullopt;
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

QByteArray Cp932::encode(QStringView text)
{
    return *encodeText(text, Unmapped::AsQuestionMark);
}

std::optional<QByteArray> Cp932::encodeWhole(QStringView text)
{
    return encodeText(text, Unmapped::Refuse);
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
    auto *next = reinterpret_cast<uchar *>(out.data());
    bool decodable = true;
    walk(
        bytes,
        [&](const uchar *ascii, qsizetype length) {
            std::memcpy(next, ascii, length);
            next += length;
        },
        [&](char16_t ch) {
            if (ch < 0x80) {
                *next++ = uchar(ch);
            } else if (ch < 0x800) {
                *next++ = uchar(0xC0 | ch >> 6);
                *next++ = uchar(0x80 | (ch & 0x3F));
            } else {
                *next++ = uchar(0xE0 | ch >> 12);
                *next++ = uchar(0x80 | (ch >> 6 & 0x3F));
                *next++ = uchar(0x80 | (ch & 0x3F));
            }
        },
        [&](qsizetype) { return decodable = false; });
    if (!decodable)
        return std::nullopt;
    out.truncate(next - reinterpret_cast<const uchar *>(out.constData()));
    return out;
}
