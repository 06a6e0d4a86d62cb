/*
 * Takes size and modification time from QFileInfo, or from stat() when Qt cannot name the file;
 * either way only a regular file, or a link to one, has a stamp.
 */
#include "FileStamp.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

std::optional<FileStamp> FileStamp::of(const NativePath &path)
{
#ifdef Q_OS_UNIX
    if (!path.isQtNameable()) {
        struct stat info = {};
        if (::stat(path.native().constData(), &info) != 0 || !S_ISREG(info.st_mode))
            return std::nullopt;
        // Nanoseconds are cut to whole milliseconds: 5 s and 1999999 ns give 5001.
        return FileStamp { qint64(info.st_size),
                           QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000
                                                          + info.st_mtim.tv_nsec / 1'000'000) };
    }
#endif
    const QFileInfo info(path.display());
    if (!info.isFile())
        return std::nullopt;
    return FileStamp { info.size(), info.lastModified() };
}
