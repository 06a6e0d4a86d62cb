#pragma once

#include "AppError.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of a document file and its text: which encoding and line ending
// it uses, so that saving it again gives back the same bytes.
class DocumentCodec
{
public:
    enum class Encoding { Cp932, Utf8, Utf8Bom, Utf16LE, Utf16BE };
    enum class LineEnding { CrLf, Lf, Cr };

    // A byte order mark decides; else valid UTF-8 with at least one
    // non-ASCII byte is UTF-8; everything else (plain ASCII included) is
    // code page 932, the encoding of new documents.
    static Encoding detect(QByteArrayView bytes);
    // The encoding a byte order mark at the start of bytes names, if any.
    static std::optional<Encoding> markedEncoding(QByteArrayView bytes);
    // The byte order mark of encoding; empty for one that has none.
    static QByteArrayView markOf(Encoding encoding);
    // Throws AppError (InvalidProcedureCall) naming the line and byte offset of
    // the first code page 932 byte that starts no character: such a byte
    // cannot be shown, and no character would save it back. Throws it too
    // for bytes that are no UTF-8 or UTF-16 after such a mark, and for a NUL
    // character, which no text has: it is no text file.
    static QString decode(QByteArrayView bytes, Encoding encoding, const QString &source);
    // The same, as UTF-8: code page 932 goes straight there in one pass.
    static QByteArray decodeToUtf8(QByteArrayView bytes, Encoding encoding, const QString &source);
    // Encodes UTF-8 text (a leading U+FEFF is text too). Throws AppError
    // (InvalidProcedureCall) naming the first character the encoding cannot
    // hold and its line; line endings are kept as they are.
    static QByteArray encode(QByteArrayView utf8, Encoding encoding, const QString &source);

    // The first line ending of the text, if it has one.
    static std::optional<LineEnding> firstLineEnding(QStringView text);
    static std::optional<LineEnding> firstLineEnding(QByteArrayView utf8);
    static LineEnding platformLineEnding();

    // The errors a load is refused with: code page 932 bytes that start no
    // character at offset, bytes that are no text in encoding, a NUL
    // character on line.
    static AppError undecodable(QByteArrayView bytes, qsizetype offset, const QString &source);
    static AppError undecodable(Encoding encoding, const QString &source);
    static AppError binary(qsizetype line, const QString &source);
    // Line number (from 1) of a byte offset: CR LF, LF and a lone CR each end
    // a line. In code page 932 and UTF-8 a CR or LF byte is never half of a
    // character.
    static qsizetype lineOf(QByteArrayView bytes, qsizetype offset);

    static QString encodingName(Encoding encoding);
};
