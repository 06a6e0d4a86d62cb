#include "AppError.h"
#include "Cp932.h"
#include "DocumentCodec.h"
#include "DocumentScan.h"
#include "MetaCharset.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// The encoding and UTF-8 text, or the error's text.
QString outcome(const std::function<DocumentScan::Document()> &load)
{
    try {
        const DocumentScan::Document document = load();
        return DocumentCodec::encodingName(document.encoding) + QLatin1Char(':')
            + QString::fromLatin1(document.utf8.toHex());
    } catch (const AppError &error) {
        return error.description();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // Read in pieces, as a file is, the bytes decide and decode as they do
    // whole; with a NUL byte the first fault read is told, which may differ.
    if (!bytes.contains('\0')) {
        const QString whole = outcome([&] {
            const DocumentCodec::Encoding encoding = DocumentCodec::detect(bytes);
            return DocumentScan::Document { encoding,
                                            DocumentCodec::decodeToUtf8(bytes, encoding, {}) };
        });
        const QString pieces = outcome([&] {
            DocumentScan scan({});
            for (qsizetype end = 1; end < bytes.size(); end += 1 + end / 3)
                scan.extend(bytes.first(end));
            return scan.finish(bytes.toByteArray());
        });
        if (whole != pieces)
            __builtin_trap();
    }
    // Straight from UTF-8, code page 932 writes what it writes from the same
    // text in UTF-16, and refuses only bytes that are no UTF-8 or that hold a
    // character it cannot.
    const std::optional<QByteArray> direct = Cp932::fromUtf8(bytes);
    if (direct.has_value() == Cp932::firstUnencodableInUtf8(bytes).has_value())
        __builtin_trap();
    if (direct) {
        const QString decoded
            = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
                  .decode(bytes);
        if (!bytes.isValidUtf8() || *direct != Cp932::encode(decoded))
            __builtin_trap();
    }
    const DocumentCodec::Encoding encoding = DocumentCodec::detect(bytes);
    QString text;
    try {
        text = DocumentCodec::decode(bytes, encoding, {});
    } catch (const AppError &) {
        return 0;
    }
    const QByteArray utf8 = text.toUtf8();
    DocumentCodec::firstLineEnding(text);
    metaCharset(utf8);
    // Whatever opens saves again, unchanged: the Unicode encodings to the
    // same bytes; code page 932, whose NEC and IBM rows repeat characters,
    // to bytes that read as the same text.
    QByteArray saved;
    try {
        saved = DocumentCodec::encode(utf8, encoding, {});
    } catch (const AppError &) {
        __builtin_trap();
    }
    if (encoding != DocumentCodec::Encoding::Cp932 && saved != bytes)
        __builtin_trap();
    if (DocumentCodec::decode(saved, encoding, {}) != text)
        __builtin_trap();
    return 0;
}
