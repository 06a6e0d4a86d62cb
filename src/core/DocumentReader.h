#pragma once

#include "DocumentScan.h"
#include "NativePath.h"

#include <QByteArray>

// Reads a document file in pieces, refusing it at its first fault (see
// DocumentScan) and at the size limit, so that a file that will be refused
// is never held whole; a good one is held once as bytes and, where it is
// not its own UTF-8, once as text.
class DocumentReader
{
public:
    using Document = DocumentScan::Document;

    // The bytes read at a time.
    static constexpr qsizetype kPiece = qsizetype(1) << 20;

    // Throws AppError: what FileCheck and RegularFile refuse, a fault of the
    // bytes, more than FileCheck::kMaxDocumentSize bytes (a file may grow
    // while it is read), or a failed read.
    static Document read(const NativePath &path, const QString &source);
};
