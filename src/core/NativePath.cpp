/*
 * Keeps each path twice, as text to show and as bytes to open it by. Paths that Qt can name go
 * through Qt's classes; for the rest the Unix branches work on the bytes alone.
 */
#include "NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <filesystem>

NativePath::NativePath(const QString &path)
    : m_display(path)
    , m_native(QFile::encodeName(QDir::fromNativeSeparators(path)))
{
}

NativePath NativePath::fromNative(const QByteArray &bytes)
{
    NativePath path;
    path.m_display = QDir::toNativeSeparators(QFile::decodeName(bytes));
    path.m_native = bytes;
    return path;
}

NativePath NativePath::fromLocalUrl(const QUrl &url)
{
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return {};
#ifdef Q_OS_UNIX
    // QUrl keeps escapes that decode to no UTF-8 as they are; toLocalFile()
    // would make each of them U+FFFD.
    if (url.host().isEmpty())
        return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#endif
    return QDir::toNativeSeparators(url.toLocalFile());
}

bool NativePath::isQtNameable() const
{
    // A round trip shows whether the text still holds the name: a lone byte 0x83 is shown as
    // U+FFFD, which encodes to EF BF BD, not to 0x83.
    return QFile::encodeName(QDir::fromNativeSeparators(m_display)) == m_native;
}

NativePath NativePath::absolute() const
{
#ifdef Q_OS_UNIX
    if (!isQtNameable()) {
        // The current folder's own name may be no UTF-8 either.
        std::error_code error;
        const std::filesystem::path made
            = std::filesystem::absolute(m_native.toStdString(), error).lexically_normal();
        // Without a current folder to start from, the path comes back as it was.
        return error ? *this : fromNative(QByteArray::fromStdString(made.native()));
    }
#endif
    return QDir::toNativeSeparators(QFileInfo(m_display).absoluteFilePath());
}

bool NativePath::isSameFile(const NativePath &other) const
{
    if (isQtNameable() && other.isQtNameable())
        return QFileInfo(m_display) == QFileInfo(other.m_display);
    // Compares bytes after "." and ".." are folded; links are not followed here.
    return absolute() == other.absolute();
}

QUrl NativePath::url() const
{
    if (isQtNameable())
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(m_display));
    // Byte 0x83 becomes %83, which fromLocalUrl() turns back into the same byte; slashes stay as
    // separators.
    return QUrl::fromEncoded("file://" + m_native.toPercentEncoding("/"), QUrl::StrictMode);
}
