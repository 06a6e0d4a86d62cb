#include "Cp932.h"
#include "ProfileFile.h"

#include <QList>
#include <cstddef>
#include <cstdint>

namespace {

// Letters and digits only: names that every line of the file leaves as they are.
QString plainName(QByteArrayView bytes, const char *fallback)
{
    QString name;
    for (const char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            name += QLatin1Char(c);
    }
    return name.isEmpty() ? QString::fromLatin1(fallback) : name;
}

} // namespace

// The input is "section\tkey\tvalue\0" and then the file's bytes; without a
// NUL it is the file alone, probed with a key of the shipped settings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArrayView head = split < 0 ? QByteArrayView() : input.first(split);
    const QByteArray file = (split < 0 ? input : input.sliced(split + 1)).toByteArray();

    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> list;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= head.size(); ++i) {
            if (i == head.size() || head[i] == '\t') {
                list.append(head.sliced(start, i - start));
                start = i + 1;
            }
        }
        return list;
    }();
    const QString section = plainName(parts.value(0), "Sys");
    const QString key = plainName(parts.value(1), "Filter");
    const QString value = Cp932::decode(parts.value(2));

    ProfileFile::readFrom(file, section, key);
    const std::optional<QByteArray> written = ProfileFile::writtenTo(file, section, key, value);
    if (!written)
        return 0;
    // What is written reads back, when nothing about it is trimmed or unquoted.
    const bool plain = !value.isEmpty() && value.trimmed() == value && !value.startsWith(u'"')
        && !value.startsWith(u'\'');
    if (plain && ProfileFile::readFrom(*written, section, key) != value)
        __builtin_trap();
    // One line changes, or at most three are added (an ending, a section, a key).
    if (written->count('\n') + written->count('\r') > file.count('\n') + file.count('\r') + 6)
        __builtin_trap();
    return 0;
}
