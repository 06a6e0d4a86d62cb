#include "Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace {

constexpr const char *kCodecName = "windows-31j";
constexpr quint16 kUnmapped = 0xFFFF;
// The substitute ICU writes for a character windows-31j has no code for; the
// code is unassigned in code page 932, so it never stands for a real one.
constexpr quint16 kSubstitute = 0xFCFC;

using CodeTable = std::array<quint16, 0x10000>;

CodeTable buildCodeTable()
{
    CodeTable table;
    table.fill(kUnmapped);
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        // A fresh encoder per character: after an error the encoder's state
        // cannot be trusted for the next one.
        QStringEncoder encoder(kCodecName, QStringConverter::Flag::Stateless);
        const char16_t ch = char16_t(u);
        const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
        if (encoder.hasError() || bytes.isEmpty() || bytes.size() > 2)
            continue;
        const auto first = uchar(bytes[0]);
        const quint16 code = bytes.size() == 1 ? first : quint16(first << 8 | uchar(bytes[1]));
        if (code != kSubstitute)
            table[u] = code;
    }
    return table;
}

const CodeTable &codeTable()
{
    static const CodeTable table = buildCodeTable();
    return table;
}

} // namespace

int Cp932::byteCount(char32_t ch)
{
    if (ch >= 0x10000)
        return 0;
    const quint16 c = codeTable()[ch];
    return c == kUnmapped ? 0 : (c > 0xFF ? 2 : 1);
}

quint16 Cp932::code(char32_t ch)
{
    return ch < 0x10000 ? codeTable()[ch] : kUnmapped;
}

std::optional<qsizetype> Cp932::firstUnencodable(QStringView text)
{
    const CodeTable &table = codeTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (table[text[i].unicode()] == kUnmapped)
            return i;
    }
    return std::nullopt;
}

QByteArray Cp932::encode(QStringView text)
{
    const CodeTable &table = codeTable();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 c = table[text[i].unicode()];
        if (c == kUnmapped) {
            // A surrogate pair is one character: one '?' for both halves.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            out.append('?');
        } else if (c > 0xFF) {
            out.append(char(c >> 8));
            out.append(char(c & 0xFF));
        } else {
            out.append(char(c));
        }
    }
    return out;
}

QString Cp932::decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodecName, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}
