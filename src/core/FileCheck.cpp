#include "FileCheck.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Follows a chain of links: a file, a folder, nothing, or a loop at its end.
FileCheck::Problem linkProblem(const QFileInfo &link)
{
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
int missingReason(const QString &path)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(path).constData(), F_OK) != 0)
        return errno;
#else
    Q_UNUSED(path);
#endif
    return ENOENT;
}

} // namespace

FileCheck::Problem FileCheck::problemOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? linkProblem(info) : Problem::Missing;
    if (info.isDir())
        return Problem::Folder;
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
    case Problem::Unreadable:
        return QStringLiteral("ファイルを読み取る権限がありません。");
    case Problem::DanglingLink:
        return QStringLiteral("シンボリック リンクの先にファイルがありません。");
    case Problem::LinkLoop:
        return QStringLiteral("シンボリック リンクが循環していて、ファイルにたどり着けません。");
    }
    return {};
}

void FileCheck::checkDocument(const QString &path, const QString &source)
{
    const QString where = QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(path));
    const Problem problem = problemOf(path);
    switch (problem) {
    case Problem::None:
        break;
    case Problem::Missing:
        throw AppError::fromSystemError(missingReason(path), path, AppError::FileAccess::Read,
                                        source);
    case Problem::DanglingLink:
        throw AppError(AppError::FileNotFound, source, describe(problem) + where);
    case Problem::Unreadable:
        throw AppError(AppError::PermissionDenied, source, describe(problem) + where);
    case Problem::Folder:
    case Problem::LinkLoop:
        throw AppError(AppError::PathFileAccess, source, describe(problem) + where);
    }
    if (QFileInfo(path).size() > kMaxDocumentSize)
        throw AppError(AppError::OutOfMemory, source,
                       QStringLiteral("ファイルが大きすぎます。開けるのは 1 GiB までです。")
                           + where);
}
