/*
 * Sorts the error number of a failed system call into a few AppError codes, each with a Japanese
 * sentence that names the path.
 */
#include "ErrnoError.h"

#include <QDir>
#include <cerrno>

AppError ErrnoError(int error, const NativePath &path, AppError::FileAccess access,
                    const QString &source)
{
    const QString where = QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(path.display()));
    const bool reading = access == AppError::FileAccess::Read;
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return { AppError::DiskFull, source,
                 QStringLiteral("ディスクの空き容量が不足しています。") + where };
    case EACCES:
    case EPERM:
    case EROFS:
        return { AppError::PermissionDenied, source,
                 (reading ? QStringLiteral("アクセスできません。")
                          : QStringLiteral("書き込みできません。"))
                     + where };
    // Only a read can blame the file itself; a write that meets ENOENT lacks a folder on the way,
    // so it falls through to the answer for ENOTDIR.
    case ENOENT:
        if (reading)
            return { AppError::FileNotFound, source,
                     QStringLiteral("ファイルが見つかりません。") + where };
        [[fallthrough]];
    case ENOTDIR:
        return { AppError::PathNotFound, source, QStringLiteral("パスが見つかりません。") + where };
    // Any other number keeps the system's own words after the path, as the sentence alone would
    // not tell one from another.
    default:
        return { AppError::PathFileAccess, source,
                 QStringLiteral("パス名が無効です。") + where + QLatin1Char(' ')
                     + qt_error_string(error) };
    }
}
