#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>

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

// The character of UTF-8 text that starts at bytes, of which available are
// there, and in length its bytes; a stray continuation byte is one
// replacement character.
inline char32_t decodeUtf8(const uchar *bytes, long available, int &length)
{
    const uchar lead = bytes[0];
    char32_t ch;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead >= 0xF0) {
        length = 4;
        ch = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        ch = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        ch = lead & 0x1F;
    } else {
        length = 1;
        return QChar::ReplacementCharacter;
    }
    length = int(std::min<long>(length, available));
    for (int i = 1; i < length; ++i)
        ch = ch << 6 | (bytes[i] & 0x3F);
    return ch;
}

// Writes a character as UTF-8 (a UTF-16 code unit that is no surrogate, or a
// character beyond the Basic Multilingual Plane); returns the position after
// it, at most four bytes on.
inline uchar *putUtf8(uchar *next, char32_t ch)
{
    if (ch < 0x80) {
        *next++ = uchar(ch);
    } else if (ch < 0x800) {
        *next++ = uchar(0xC0 | ch >> 6);
        *next++ = uchar(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        *next++ = uchar(0xE0 | ch >> 12);
        *next++ = uchar(0x80 | (ch >> 6 & 0x3F));
        *next++ = uchar(0x80 | (ch & 0x3F));
    } else {
        *next++ = uchar(0xF0 | ch >> 18);
        *next++ = uchar(0x80 | (ch >> 12 & 0x3F));
        *next++ = uchar(0x80 | (ch >> 6 & 0x3F));
        *next++ = uchar(0x80 | (ch & 0x3F));
    }
    return next;
}

// UTF-8 text as a QString, a U+FEFF at its start kept as the character it
// is (QString::fromUtf8 drops it as a byte order mark).
inline QString textOfUtf8(QByteArrayView utf8)
{
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
        .decode(utf8);
}
