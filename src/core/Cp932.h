#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Code page 932 (Windows-31J: Shift_JIS with the NEC and IBM rows), the
// code page of the settings file, of the RTF we build and of documents that
// carry no Unicode mark. It reads and writes as Windows does, from a
// compiled-in table.
class Cp932
{
public:
    // Bytes the character takes: 1 or 2, or 0 when code page 932 cannot hold it.
    static int byteCount(char32_t ch);
    // The code of a character that byteCount() says it can hold: the byte
    // itself, or lead byte * 256 + trail byte.
    static quint16 code(char32_t ch);

    // The first position of text (in UTF-16 units) whose character code
    // page 932 cannot hold, if any.
    static std::optional<qsizetype> firstUnencodable(QStringView text);
    // The offset of the first byte that starts no code page 932 character
    // (a lead byte without a valid trail byte, or a pair with no character),
    // if any.
    static std::optional<qsizetype> firstUndecodable(QByteArrayView bytes);

    // Encodes text; characters it cannot hold become '?'. Check with
    // firstUnencodable() where that would lose data.
    static QByteArray encode(QStringView text);
    // Encodes UTF-8 text, or gives none when it holds a character code page
    // 932 cannot hold or bytes that are no UTF-8.
    static std::optional<QByteArray> fromUtf8(QByteArrayView utf8);
    // The offset of the first character of UTF-8 text that code page 932
    // cannot hold, or of the first byte that starts no UTF-8 character, if any.
    static std::optional<qsizetype> firstUnencodableInUtf8(QByteArrayView utf8);
    // Decodes bytes; what starts no character becomes U+FFFD, which code
    // page 932 cannot hold, so it is never saved back as other bytes. Check
    // with firstUndecodable() where that would lose data.
    static QString decode(QByteArrayView bytes);
    // The same straight to UTF-8, or nothing when a byte starts no character.
    static std::optional<QByteArray> toUtf8(QByteArrayView bytes);
    // Decodes bytes as decode() does, in UTF-8, to out, which has room for
    // three bytes a byte; returns the end of what it wrote.
    static char *decodeToUtf8(QByteArrayView bytes, char *out);
    // Decodes bytes as toUtf8() does, to out with the same room, up to the
    // first byte that starts no character, whose offset goes to bad (-1
    // when there is none); returns the end of what it wrote.
    static char *decodeToUtf8Until(QByteArrayView bytes, char *out, qsizetype &bad);

    // Whether a lead byte and the byte after it make a character.
    static bool isPair(uchar lead, uchar trail);

    static bool isLeadByte(uchar byte)
    {
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }
};
