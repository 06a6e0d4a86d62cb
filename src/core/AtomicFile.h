#pragma once

#include "NativePath.h"

#include <QByteArrayView>

// Writes a whole file so that it is either the old file or the new one,
// whatever happens during the save: a temporary file beside it, renamed
// over it when it is complete and on disk.
class AtomicFile
{
public:
    // Throws AppError when the file cannot be written; the old one stays.
    static void write(const NativePath &path, QByteArrayView bytes, const QString &source);
};
