#include "AppError.h"
#include "DocumentCodec.h"
#include "MetaCharset.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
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
