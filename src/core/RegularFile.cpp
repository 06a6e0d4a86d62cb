/*
 * Opens a path for unbuffered reading and refuses whatever is not a regular file. On Unix it opens
 * first without blocking, asks the open descriptor what it is, and only then hands it to the
 * QFile; elsewhere FileCheck judges the path before the open. The size is taken once, at opening,
 * and read() then draws on the same QFile.
 */
#include "RegularFile.h"

#include "AppError.h"
#include "FileCheck.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

RegularFile::RegularFile(const NativePath &path, const QString &source)
    : m_path(path)
    , m_source(source)
{
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
    const int fd = ::open(path.native().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all.
        if (error == ENXIO)
            throw FileCheck::errorOf(FileCheck::Problem::NotRegular, path, source);
        throw AppError::fromSystemError(error, path, AppError::FileAccess::Read, source);
    }
    struct stat info = {};
    // If fstat fails, info is still all zeros, so the folder test is false and the error says "not
    // regular".
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        throw FileCheck::errorOf(
            folder ? FileCheck::Problem::Folder : FileCheck::Problem::NotRegular, path, source);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_size = info.st_size;
    errno = 0;
    // The QFile takes over the descriptor and closes it when it is closed or destroyed.
    if (!m_file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        // Saved first, as close() may change errno.
        const int error = errno;
        ::close(fd);
        throw AppError::fromFile(*m_file, error, path.display(), AppError::FileAccess::Read,
                                 source);
    }
#else
    if (const FileCheck::Problem problem = FileCheck::problemOf(path);
        problem != FileCheck::Problem::None)
        throw FileCheck::errorOf(problem, path, source);
    m_file->setFileName(path.display());
    errno = 0;
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppError::fromFile(*m_file, errno, path.display(), AppError::FileAccess::Read,
                                 source);
    m_size = m_file->size();
#endif
}

// Not to be called after takeDevice(), which leaves m_file null. A count below room is no error,
// and only 0 means the end.
qsizetype RegularFile::read(char *data, qsizetype room)
{
    errno = 0;
    const qint64 count = m_file->read(data, room);
    if (count < 0)
        throw AppError::fromFile(*m_file, errno, m_path.display(), AppError::FileAccess::Read,
                                 m_source);
    return qsizetype(count);
}
