#include "AppError.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>

namespace {

QString deniedText(AppError::FileAccess access)
{
    return access == AppError::FileAccess::Read ? QStringLiteral("読み込みできません。")
                                                : QStringLiteral("書き込みできません。");
}

bool folderIsMissing(const QString &path)
{
    return !QFileInfo(path).absoluteDir().exists();
}

bool folderIsMissing(const NativePath &path)
{
#ifdef Q_OS_UNIX
    // A name Qt cannot give is asked by its bytes.
    if (!path.isQtNameable()) {
        const std::filesystem::path folder
            = std::filesystem::path(path.absolute().native().toStdString()).parent_path();
        std::error_code error;
        return !std::filesystem::is_directory(folder, error);
    }
#endif
    return folderIsMissing(path.display());
}

} // namespace

AppError::AppError(int number, QString source, QString description, QString helpFile,
                   int helpContext)
    : m_number(number)
    , m_source(std::move(source))
    , m_description(std::move(description))
    , m_helpFile(std::move(helpFile))
    , m_helpContext(helpContext)
    , m_what(QStringLiteral("%1 %2: %3").arg(number).arg(m_source, m_description).toUtf8())
{
}

QString AppError::where(const NativePath &path)
{
    return QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(path.display()));
}

AppError AppError::fromSystemError(int systemError, const NativePath &path, FileAccess access,
                                   const QString &source)
{
    const auto error = [&](Number number, const QString &text) {
        return AppError(number, source, text + where(path));
    };
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return error(DiskFull, QStringLiteral("ディスクの空き容量が不足しています。"));
    case EACCES:
    case EPERM:
    case EROFS:
        return error(PermissionDenied, deniedText(access));
    case ENOENT:
        // Windows tells a missing folder from a missing file; so do we,
        // and a save, which makes its file, never hears "file not found"
        // for a folder that is not there.
        if (folderIsMissing(path))
            return error(PathNotFound, QStringLiteral("パスが見つかりません。"));
        return error(FileNotFound, QStringLiteral("ファイルが見つかりません。"));
    case ENOTDIR:
        return error(PathNotFound, QStringLiteral("パスが見つかりません。"));
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return error(PathFileAccess, QStringLiteral("パス名が無効です。"));
    case EIO:
        return error(DeviceIo, QStringLiteral("デバイス I/O エラーです。"));
    case EMFILE:
    case ENFILE:
        return error(TooManyFiles, QStringLiteral("ファイルが多すぎます。"));
    default:
        break;
    }
    // Windows programs have no number for the rest: the system's own words say what happened.
    return { PathFileAccess, source,
             QStringLiteral("パス名が無効です。") + where(path) + QLatin1Char(' ')
                 + qt_error_string(systemError) };
}

AppError AppError::fromFile(const QFileDevice &file, int systemError, const QString &path,
                            FileAccess access, const QString &source)
{
    if (systemError != 0)
        return fromSystemError(systemError, path, access, source);
    const QFileInfo info(path);
    if (file.error() == QFileDevice::ResourceError)
        return { DiskFull, source,
                 QStringLiteral("ディスクの空き容量が不足しています。") + where(path) };
    if (folderIsMissing(path))
        return { PathNotFound, source, QStringLiteral("パスが見つかりません。") + where(path) };
    if (!info.exists() && access == FileAccess::Read)
        return { FileNotFound, source, QStringLiteral("ファイルが見つかりません。") + where(path) };
    const bool denied = access == FileAccess::Read
        ? !info.isReadable()
        : ((info.exists() && !info.isWritable()) || !QFileInfo(info.absolutePath()).isWritable());
    if (file.error() == QFileDevice::PermissionsError || (denied && !info.isDir()))
        return { PermissionDenied, source, deniedText(access) + where(path) };
    return { PathFileAccess, source,
             QStringLiteral("パス名が無効です。") + where(path) + QLatin1Char(' ')
                 + file.errorString() };
}
