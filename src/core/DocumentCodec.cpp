/*
 * Turns a document's bytes into text and back, without keeping state between calls. detect() picks
 * an encoding, decode() or decodeToUtf8() uses it to strip the mark and check the content, and
 * encode() puts the mark back in front. The encoding passed for decoding has to be the one the
 * bytes were detected as, because the mark is cut off by its length and is not compared again.
 * Input that would not survive the round trip is refused with an AppError, built by the helpers
 * here together with its line number where one is known.
 */
#include "DocumentCodec.h"

#include "AppError.h"
#include "CodePoint.h"
#include "Cp932.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView kUtf16LEBom("\xFF\xFE");
constexpr QByteArrayView kUtf16BEBom("\xFE\xFF");

QStringConverter::Encoding unicodeEncodingOf(DocumentCodec::Encoding encoding)
{
    switch (encoding) {
    case DocumentCodec::Encoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case DocumentCodec::Encoding::Utf16BE:
        return QStringConverter::Utf16BE;
    default:
        // Utf8 and Utf8Bom both end up here, as the mark is handled apart from the decoder. Cp932
        // would too, but decode() branches off before asking.
        return QStringConverter::Utf8;
    }
}

bool isAscii(QByteArrayView bytes)
{
    // The cast matters where char is signed: 0x80 and above would be negative there and pass as
    // ASCII. Empty input counts as ASCII, so detect() gives Cp932 for an empty file.
    return std::none_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

// Line number (from 1) of a position: CR LF, LF and a lone CR each end a line.
qsizetype lineOf(QStringView text, qsizetype position)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (text[i] == u'\n'
            || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate directly followed by a low one is stepped over as a unit; a low one met
        // first, or a high one at the end, is alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

void refuseBinary(const QString &text, const QString &source)
{
    if (const qsizetype position = text.indexOf(QChar::Null); position >= 0)
        throw DocumentCodec::binary(lineOf(text, position), source);
}

template<typename Text> std::optional<DocumentCodec::LineEnding> firstLineEndingOf(Text text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Comparing with char16_t literals lets the one template serve both QChar and char
        // elements. A CR as the very last element has no LF after it and gives Cr.
        if (text[i] == u'\n')
            return DocumentCodec::LineEnding::Lf;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? DocumentCodec::LineEnding::CrLf
                                                               : DocumentCodec::LineEnding::Cr;
    }
    return std::nullopt;
}

// Bytes of the UTF-8 character that starts with lead, cut to what is there.
qsizetype utf8Length(uchar lead, qsizetype available)
{
    // Tested from the highest lead down: 0xE3 gives 3, 0xF0 gives 4. A stray continuation byte
    // such as 0x82 gives 1, so the error still has something to show.
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, available);
}

AppError unencodable(QByteArrayView utf8, qsizetype offset, DocumentCodec::Encoding encoding,
                     const QString &source)
{
    // offset must lie inside utf8, since its lead byte is read here.
    const QByteArrayView bytes
        = utf8.sliced(offset, utf8Length(uchar(utf8[offset]), utf8.size() - offset));
    const QString character = textOfUtf8(bytes);
    return { AppError::InvalidProcedureCall, source,
             QStringLiteral(
                 "文字「%1」(%2 行目) はこのファイルの文字コード (%3) で保存できません。")
                 .arg(character)
                 .arg(DocumentCodec::lineOf(utf8, offset))
                 .arg(DocumentCodec::encodingName(encoding)) };
}

// UTF-8 to UTF-16 in the byte order asked for.
QByteArray toUtf16(QByteArrayView utf8, DocumentCodec::Encoding encoding)
{
    const QString text = textOfUtf8(utf8);
    const QByteArrayView bom = DocumentCodec::markOf(encoding);
    // Two bytes for each UTF-16 unit, so a character above U+FFFF takes four. "aあ" with its mark
    // makes 2 + 2 * 2 = 6 bytes.
    QByteArray bytes(bom.size() + text.size() * 2, Qt::Uninitialized);
    std::memcpy(bytes.data(), bom.data(), bom.size());
    char *body = bytes.data() + bom.size();
    // The count passed is in units, not bytes.
    if (encoding == DocumentCodec::Encoding::Utf16LE)
        qToLittleEndian<char16_t>(text.utf16(), text.size(), body);
    else
        qToBigEndian<char16_t>(text.utf16(), text.size(), body);
    return bytes;
}

} // namespace

qsizetype DocumentCodec::lineOf(QByteArrayView bytes, qsizetype offset)
{
    qsizetype line = 1;
    // offset may equal the size but not exceed it. The look past a CR may reach beyond offset, so
    // the LF of a CR LF is still on the line it ends.
    for (qsizetype i = 0; i < offset; ++i) {
        if (bytes[i] == '\n'
            || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

AppError DocumentCodec::undecodable(QByteArrayView bytes, qsizetype offset, const QString &source)
{
    return { AppError::InvalidProcedureCall, source,
             QStringLiteral("コードページ 932 として読めないバイトがあります (%1 行目、先頭から "
                            "%2 バイト目)。")
                 .arg(lineOf(bytes, offset))
                 .arg(offset + 1) };
}

AppError DocumentCodec::undecodable(Encoding encoding, const QString &source)
{
    return { AppError::InvalidProcedureCall, source,
             QStringLiteral("%1 として読めないバイトがあります。").arg(encodingName(encoding)) };
}

// Text holds no NUL; images, archives, programs and UTF-16 without its
// mark all do. Shown, such a file is garbage, and saved back it is damaged.
AppError DocumentCodec::binary(qsizetype line, const QString &source)
{
    return { AppError::InvalidProcedureCall, source,
             QStringLiteral("テキスト ファイルではないため開けません (%1 行目に NUL "
                            "文字があります)。")
                 .arg(line) };
}

QByteArrayView DocumentCodec::markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom:
        return kUtf8Bom;
    case Encoding::Utf16LE:
        return kUtf16LEBom;
    case Encoding::Utf16BE:
        return kUtf16BEBom;
    case Encoding::Cp932:
    case Encoding::Utf8:
        break;
    }
    return {};
}

std::optional<DocumentCodec::Encoding> DocumentCodec::markedEncoding(QByteArrayView bytes)
{
    // The order is free: the marks begin with different bytes (EF, FF, FE), so no two can match
    // the same file.
    for (const Encoding encoding : { Encoding::Utf8Bom, Encoding::Utf16LE, Encoding::Utf16BE })
        if (bytes.startsWith(markOf(encoding)))
            return encoding;
    return std::nullopt;
}

DocumentCodec::Encoding DocumentCodec::detect(QByteArrayView bytes)
{
    // The mark has to be asked for first: EF BB BF is itself valid UTF-8, and the test below would
    // call such a file Utf8 and leave the mark in its text.
    if (const std::optional<Encoding> marked = markedEncoding(bytes))
        return *marked;
    // あ as E3 81 82 passes as UTF-8; as 82 A0 in code page 932 it does not, because 82 cannot
    // start a UTF-8 character.
    if (!isAscii(bytes) && bytes.isValidUtf8())
        return Encoding::Utf8;
    return Encoding::Cp932;
}

QString DocumentCodec::decode(QByteArrayView bytes, Encoding encoding, const QString &source)
{
    QString text;
    if (encoding == Encoding::Cp932) {
        // Checked beforehand because Cp932::decode() reports nothing and puts U+FFFD in place of
        // bad bytes.
        if (const auto offset = Cp932::firstUndecodable(bytes))
            throw undecodable(bytes, *offset, source);
        text = Cp932::decode(bytes);
    } else {
        const QByteArrayView body = bytes.sliced(markOf(encoding).size());
        // The mark is ours to strip; a second one belongs to the text.
        QStringDecoder decoder(unicodeEncodingOf(encoding),
                               QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(body);
        // Qt's decoder drops a byte cut off at the end and lets lone
        // surrogates through: either would be saved back as other bytes.
        const bool cutOff = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE
            ? body.size() % 2 != 0
            : !body.isValidUtf8();
        if (cutOff || decoder.hasError() || hasLoneSurrogate(text))
            throw DocumentCodec::undecodable(encoding, source);
    }
    // NUL is a valid character in each of these encodings, so the checks above let it through.
    refuseBinary(text, source);
    return text;
}

// Other encodings take the way through UTF-16. For code page 932 a NUL is looked for in the
// finished UTF-8, and just the text up to and including it is converted for refuseBinary() to find
// and count lines in.
QByteArray DocumentCodec::decodeToUtf8(QByteArrayView bytes, Encoding encoding,
                                       const QString &source)
{
    if (encoding != Encoding::Cp932)
        return decode(bytes, encoding, source).toUtf8();
    std::optional<QByteArray> utf8 = Cp932::toUtf8(bytes);
    // toUtf8() tells only that it failed, so the offset is searched for in a second walk, which a
    // good file never pays for.
    if (!utf8)
        throw undecodable(bytes, Cp932::firstUndecodable(bytes).value_or(0), source);
    // A NUL byte is a NUL character, on the same line.
    if (const qsizetype nul = utf8->indexOf('\0'); nul >= 0)
        refuseBinary(QString::fromUtf8(utf8->first(nul + 1)), source);
    return *std::move(utf8);
}

QByteArray DocumentCodec::encode(QByteArrayView utf8, Encoding encoding, const QString &source)
{
    switch (encoding) {
    case Encoding::Cp932:
        if (std::optional<QByteArray> bytes = Cp932::fromUtf8(utf8))
            return *std::move(bytes);
        // Both functions run the same encoding loop, so an offset is there whenever fromUtf8()
        // gave nothing.
        throw unencodable(utf8, *Cp932::firstUnencodableInUtf8(utf8), encoding, source);
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return toUtf16(utf8, encoding);
    }
    // Both UTF-8 forms arrive here and their text is copied unchecked; for plain Utf8 the mark is
    // empty and adds nothing.
    const QByteArrayView bom = markOf(encoding);
    QByteArray bytes;
    bytes.reserve(bom.size() + utf8.size());
    return bytes.append(bom).append(utf8);
}

std::optional<DocumentCodec::LineEnding> DocumentCodec::firstLineEnding(QStringView text)
{
    return firstLineEndingOf(text);
}

std::optional<DocumentCodec::LineEnding> DocumentCodec::firstLineEnding(QByteArrayView utf8)
{
    return firstLineEndingOf(utf8);
}

DocumentCodec::LineEnding DocumentCodec::platformLineEnding()
{
#ifdef Q_OS_WIN
    return LineEnding::CrLf;
#else
    return LineEnding::Lf;
#endif
}

QString DocumentCodec::encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Cp932:
        return QStringLiteral("Shift_JIS");
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 (BOM)");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    }
    // Reached only by a value outside the enumeration.
    return {};
}
