#include "FileStamp.h"

#include <QFileInfo>

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp { info.size(), info.lastModified() };
}
