#pragma once

#include "DocumentCodec.h"
#include "NativePath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A document's file, read and written whole: its text as UTF-8 and the form
// its bytes take, which a save keeps so that the file comes back as it was.
class DocumentFile
{
public:
    struct Format
    {
        // With its byte order mark, if it has one.
        DocumentCodec::Encoding encoding;
        // The file's first line ending; the platform's in a file without one.
        DocumentCodec::LineEnding lineEnding;
    };
    struct Contents
    {
        Format format;
        QByteArray utf8;
    };

    // Throws AppError as DocumentReader::read does.
    static Contents read(const NativePath &path, const QString &source);
    // Encodes the text and puts it in place of the file at once. Throws
    // AppError (a character the encoding cannot hold, a failed write); the
    // file is then as it was.
    static void write(const NativePath &path, QByteArrayView utf8, DocumentCodec::Encoding encoding,
                      const QString &source);
};
