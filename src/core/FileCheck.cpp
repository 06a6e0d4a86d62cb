/*
 * Sorts what stands at a path into one Problem, then turns that into a sentence and an AppError.
 * problemOf() asks QFileInfo, or stat() on the raw bytes when Qt cannot name the file; both ways
 * follow links and must give the same answers. checkDocument() runs it first and looks at the size
 * only when there is no problem. Nothing is kept between calls, so errorOf() asks the system again
 * why a file is missing.
 */
#include "FileCheck.h"

#include "AppError.h"

#include <QFileInfo>
#include <QSet>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Follows a chain of links: a file, a folder, nothing, or a loop at its end.
FileCheck::Problem linkProblem(const QFileInfo &link)
{
    // Links a -> b -> a put a and b in the set, and meeting a again ends the walk; without the set
    // it would never end.
    QSet<QString> seen;
    QFileInfo at = link;
    while (at.isSymLink()) {
        if (seen.contains(at.absoluteFilePath()))
            return FileCheck::Problem::LinkLoop;
        seen.insert(at.absoluteFilePath());
        at = QFileInfo(at.symLinkTarget());
    }
    // The system gives up on long chains as on loops.
    return at.exists() ? FileCheck::Problem::LinkLoop : FileCheck::Problem::DanglingLink;
}

// Why the system sees no file at path: none there, a folder on the way
// missing or no folder, one we may not look into, a name too long.
int missingReason(const NativePath &path)
{
#ifdef Q_OS_UNIX
    // access() is called for its errno: EACCES or ENOTDIR tells more than a plain "missing".
    // Should the file have appeared since the check, ENOENT still stands for what the check saw.
    if (::access(path.native().constData(), F_OK) != 0)
        return errno;
#else
    Q_UNUSED(path);
#endif
    return ENOENT;
}

#ifdef Q_OS_UNIX
// The same questions by the name's bytes, for a name Qt cannot give.
FileCheck::Problem problemOfBytes(const QByteArray &path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        // Read errno before lstat() below, which may overwrite it.
        if (errno == ELOOP)
            return FileCheck::Problem::LinkLoop;
        // stat() follows links and lstat() does not: when only lstat() succeeds, the link is there
        // but its target cannot be reached. When both fail the answer is Missing, even for a
        // folder that may not be searched; errorOf() finds that reason through missingReason().
        struct stat link = {};
        return ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)
            ? FileCheck::Problem::DanglingLink
            : FileCheck::Problem::Missing;
    }
    if (S_ISDIR(info.st_mode))
        return FileCheck::Problem::Folder;
    if (!S_ISREG(info.st_mode))
        return FileCheck::Problem::NotRegular;
    if (::access(path.constData(), R_OK) != 0)
        return FileCheck::Problem::Unreadable;
    return FileCheck::Problem::None;
}

qint64 sizeOfBytes(const QByteArray &path)
{
    // A failed stat() counts as 0 bytes, as QFileInfo::size() does for a missing file.
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 ? qint64(info.st_size) : 0;
}
#endif

qint64 sizeOf(const NativePath &path)
{
#ifdef Q_OS_UNIX
    if (!path.isQtNameable())
        return sizeOfBytes(path.native());
#endif
    return QFileInfo(path.display()).size();
}

} // namespace

FileCheck::Problem FileCheck::problemOf(const NativePath &path)
{
#ifdef Q_OS_UNIX
    if (!path.isQtNameable())
        return problemOfBytes(path.native());
#endif
    const QFileInfo info(path.display());
    // exists() looks at the end of a link, so a broken link does not exist either; isSymLink()
    // tells it from a name that is not there.
    if (!info.exists())
        return info.isSymLink() ? linkProblem(info) : Problem::Missing;
    if (info.isDir())
        return Problem::Folder;
    if (!info.isFile())
        return Problem::NotRegular;
    if (!info.isReadable())
        return Problem::Unreadable;
    return Problem::None;
}

QString FileCheck::describe(Problem problem)
{
    switch (problem) {
    case Problem::None:
        break;
    case Problem::Missing:
        return QStringLiteral("ファイルが見つかりません。");
    case Problem::Folder:
        return QStringLiteral("ファイルではなくフォルダーです。");
    case Problem::NotRegular:
        return QStringLiteral(
            "通常のファイルではないため開けません (デバイス、名前付きパイプなど)。");
    case Problem::Unreadable:
        return QStringLiteral("ファイルを読み取る権限がありません。");
    case Problem::DanglingLink:
        return QStringLiteral("シンボリック リンクの先にファイルがありません。");
    case Problem::LinkLoop:
        return QStringLiteral("シンボリック リンクが循環していて、ファイルにたどり着けません。");
    }
    return {};
}

void FileCheck::checkDocument(const NativePath &path, const QString &source)
{
    if (const Problem problem = problemOf(path); problem != Problem::None)
        throw errorOf(problem, path, source);
    // The limit itself still passes: 1073741824 bytes are accepted, one more is refused.
    if (sizeOf(path) > kMaxDocumentSize)
        throw tooLarge(path, source);
}

AppError FileCheck::tooLarge(const NativePath &path, const QString &source)
{
    return { AppError::OutOfMemory, source,
             QStringLiteral("ファイルが大きすぎます。開けるのは 1 GiB までです。")
                 + AppError::where(path) };
}

AppError FileCheck::errorOf(Problem problem, const NativePath &path, const QString &source)
{
    const QString description = describe(problem) + AppError::where(path);
    switch (problem) {
    // The one problem with several causes, so the system's error number picks the code and the
    // sentence, and description goes unused.
    case Problem::Missing:
        return AppError::fromSystemError(missingReason(path), path, AppError::FileAccess::Read,
                                         source);
    case Problem::DanglingLink:
        return { AppError::FileNotFound, source, description };
    case Problem::Unreadable:
        return { AppError::PermissionDenied, source, description };
    // Listed by name rather than as a default, so that a compiler can warn when a new Problem has
    // no case here. Callers rule out None first, as its description would be the path alone.
    case Problem::None:
    case Problem::Folder:
    case Problem::NotRegular:
    case Problem::LinkLoop:
        break;
    }
    return { AppError::PathFileAccess, source, description };
}
