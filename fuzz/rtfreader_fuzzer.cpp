#include "RtfReader.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const RtfText read = RtfReader::read(QByteArrayView(data, qsizetype(size)));
    // The runs cover the text one after another, none empty, each with a
    // format of the table and another than the run before it.
    qsizetype length = 0;
    for (qsizetype i = 0; i < read.runs.size(); ++i) {
        const RtfText::Run &run = read.runs[i];
        if (run.length <= 0 || run.format < 0 || run.format >= read.formats.size()
            || (i > 0 && read.runs[i - 1].format == run.format))
            __builtin_trap();
        length += run.length;
    }
    if (length != read.utf8.size())
        __builtin_trap();
    // The text is whole UTF-8 and never outgrows its input: one character
    // at most per byte.
    const QString text = QString::fromUtf8(read.utf8);
    if (text.toUtf8() != read.utf8 || text.size() > qsizetype(size))
        __builtin_trap();
    return 0;
}
