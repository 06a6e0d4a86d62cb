#include "RtfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<RtfRun> runs = RtfReader::read(QByteArrayView(data, qsizetype(size)));
    // The text never outgrows its input: one character at most per byte.
    qsizetype length = 0;
    for (const RtfRun &run : runs) {
        if (run.text.isEmpty())
            __builtin_trap();
        length += run.text.size();
    }
    if (length > qsizetype(size))
        __builtin_trap();
    return 0;
}
