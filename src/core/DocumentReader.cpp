#include "DocumentReader.h"

#include "FileCheck.h"
#include "RegularFile.h"

namespace {

// Reads the file into bytes in pieces, each scanned as it comes; a file that
// grows past the limit while it is read is refused within a piece of it.
QByteArray readScanned(RegularFile &file, DocumentScan &scan, const NativePath &path,
                       const QString &source)
{
    constexpr qint64 kLimit = FileCheck::kMaxDocumentSize;
    QByteArray bytes;
    // The size the file says it has, so that a good file is never copied to
    // grow its buffer. Pages that are not touched take no memory.
    bytes.reserve(qsizetype(std::min(file.size(), kLimit) + 1));
    for (;;) {
        const qsizetype size = bytes.size();
        const qsizetype room = std::min<qsizetype>(DocumentReader::kPiece,
                                                   std::max<qsizetype>(bytes.capacity() - size, 1));
        bytes.resize(size + room);
        const qsizetype count = file.read(bytes.data() + size, room);
        bytes.resize(size + count);
        if (count == 0)
            return bytes;
        if (bytes.size() > kLimit)
            throw FileCheck::tooLarge(path, source);
        scan.extend(bytes);
    }
}

} // namespace

DocumentReader::Document DocumentReader::read(const NativePath &path, const QString &source)
{
    FileCheck::checkDocument(path, source);
    RegularFile file(path, source);
    if (file.size() > FileCheck::kMaxDocumentSize)
        throw FileCheck::tooLarge(path, source);
    DocumentScan scan(source, file.size());
    return scan.finish(readScanned(file, scan, path, source));
}
