#include "AppError.h"
#include "Cp932.h"
#include "DocumentCodec.h"
#include "MetaCharset.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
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
    MetaCharset(utf8);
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
