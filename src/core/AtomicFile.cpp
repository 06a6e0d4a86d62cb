#include "AtomicFile.h"

#include "AppError.h"

#include <QSaveFile>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A system call that failed, with its errno taken right after it.
struct SystemFailure
{
    int error;
};

void check(bool ok)
{
    if (!ok)
        throw SystemFailure { errno };
}

// New files get the mode QSaveFile gives them: all that the umask allows.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// For a name Qt cannot give, what QSaveFile does, by the name's bytes.
void writeByBytes(const QByteArray &path, QByteArrayView bytes)
{
    // As QSaveFile does, a link is written through to the file it leads to.
    QByteArray target = path;
    if (char resolved[PATH_MAX]; ::realpath(path.constData(), resolved))
        target = resolved;
    struct stat old = {};
    const mode_t mode = ::stat(target.constData(), &old) == 0 ? old.st_mode & 07777 : newFileMode();
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    check(fd >= 0);
    try {
        try {
            check(::fchmod(fd, mode) == 0);
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t count = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
                if (count < 0 && errno == EINTR)
                    continue;
                check(count > 0);
                done += count;
            }
            // On disk before it takes the old file's place.
            check(::fsync(fd) == 0);
        } catch (const SystemFailure &) {
            ::close(fd);
            throw;
        }
        check(::close(fd) == 0);
        check(::rename(temporary.constData(), target.constData()) == 0);
    } catch (const SystemFailure &) {
        ::unlink(temporary.constData());
        throw;
    }
}

} // namespace
#endif

void AtomicFile::write(const NativePath &path, QByteArrayView bytes, const QString &source)
{
#ifdef Q_OS_UNIX
    if (!path.isQtNameable()) {
        try {
            writeByBytes(path.native(), bytes);
        } catch (const SystemFailure &failure) {
            throw AppError::fromSystemError(failure.error, path, AppError::FileAccess::Write,
                                            source);
        }
        return;
    }
#endif
    QSaveFile file(path.display());
    // commit() misses a failed last write (a full disk) and would put an
    // empty file in place of the old one: flush() reports it. errno is
    // cleared first, so that a failure of Qt's own checks takes no earlier
    // call's error.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size()
        || !file.flush() || !file.commit())
        throw AppError::fromFile(file, errno, path.display(), AppError::FileAccess::Write, source);
}
