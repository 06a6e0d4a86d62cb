#pragma once

#include "NativePath.h"

#include <QFile>
#include <memory>

// A file opened for reading only when it is a regular file: a device such
// as /dev/zero never ends, and opening a named pipe waits for a writer. The
// opened file itself is asked, so a file swapped for one after a check by
// its name is refused as well.
class RegularFile
{
public:
    // Throws AppError, as FileCheck words it, for what is no regular file.
    RegularFile(const NativePath &path, const QString &source);

    // The size the system gave when the file was opened; it may still grow.
    qint64 size() const { return m_size; }
    // Reads at most room bytes to data: 0 at the end; throws AppError when
    // the read fails.
    qsizetype read(char *data, qsizetype room);
    // The opened file, for a reader of its own; this one reads no more.
    std::unique_ptr<QFile> takeDevice() { return std::move(m_file); }

private:
    NativePath m_path;
    QString m_source;
    std::unique_ptr<QFile> m_file = std::make_unique<QFile>();
    qint64 m_size = 0;
};
