#include "AppError.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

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

AppError AppError::fromFile(const QFileDevice &file, const QString &path, FileAccess access,
                            const QString &source)
{
    const QFileInfo info(path);
    const QString where = QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(path));
    if (file.error() == QFileDevice::ResourceError)
        return { DiskFull, source, QStringLiteral("ディスクの空き容量が不足しています。") + where };
    if (!info.absoluteDir().exists())
        return { PathNotFound, source, QStringLiteral("パスが見つかりません。") + where };
    if (!info.exists() && access == FileAccess::Read)
        return { FileNotFound, source, QStringLiteral("ファイルが見つかりません。") + where };
    const bool denied = access == FileAccess::Read
        ? !info.isReadable()
        : ((info.exists() && !info.isWritable()) || !QFileInfo(info.absolutePath()).isWritable());
    if (file.error() == QFileDevice::PermissionsError || (denied && !info.isDir()))
        return { PermissionDenied, source,
                 (access == FileAccess::Read ? QStringLiteral("アクセスできません。")
                                             : QStringLiteral("書き込みできません。"))
                     + where };
    return { PathFileAccess, source,
             QStringLiteral("パス名が無効です。") + where + QLatin1Char(' ') + file.errorString() };
}
