#pragma once

#include "NativePath.h"

#include <QDateTime>
#include <QString>
#include <optional>

// What a file looked like when zelk last read or wrote it, so that a save
// can tell when another program has changed it since.
struct FileStamp
{
    qint64 size = 0;
    QDateTime modified;

    // None when there is no file at path.
    static std::optional<FileStamp> of(const NativePath &path);

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
