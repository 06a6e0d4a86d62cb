/*
 * Loads a document through DocumentReader and saves it through DocumentCodec and AtomicFile;
 * nothing is remembered in between, so the caller passes the encoding from read() back to write().
 */
#include "DocumentFile.h"

#include "AtomicFile.h"
#include "DocumentReader.h"

DocumentFile::Contents DocumentFile::read(const NativePath &path, const QString &source)
{
    auto [encoding, utf8] = DocumentReader::read(path, source);
    const DocumentCodec::LineEnding ending
        = DocumentCodec::firstLineEnding(utf8).value_or(DocumentCodec::platformLineEnding());
    return { { encoding, ending }, std::move(utf8) };
}

void DocumentFile::write(const NativePath &path, QByteArrayView utf8,
                         DocumentCodec::Encoding encoding, const QString &source)
{
    // Encoding runs first, so when it throws, AtomicFile::write() is not called.
    AtomicFile::write(path, DocumentCodec::encode(utf8, encoding, source), source);
}
