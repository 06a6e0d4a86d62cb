#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// A file's path as the system names it, beside the text shown for it. On
// Unix a name is bytes that need not be UTF-8 (names from archives made on
// Windows are often code page 932): Qt shows such bytes as U+FFFD and then
// cannot reach the file, so the bytes are kept to open and save it by. On
// Windows paths are UTF-16 and Qt names every file.
class NativePath
{
public:
    NativePath() = default;
    // A path as Qt names it.
    NativePath(const QString &path);
    // The bytes a Unix program is given (its command line, a directory
    // listing): kept as they are.
    static NativePath fromNative(const QByteArray &bytes);
    // A file: URL's percent escapes carry the bytes of its name; none for
    // a URL that is not a local file.
    static NativePath fromLocalUrl(const QUrl &url);

    // With U+FFFD for each byte that is no UTF-8, as file managers show it.
    const QString &display() const { return m_display; }
    const QByteArray &native() const { return m_native; }
    // Whether Qt's own file classes reach the file by display().
    bool isQtNameable() const;
    bool isEmpty() const { return m_native.isEmpty(); }

    // Relative to the current folder, made absolute.
    NativePath absolute() const;
    QUrl url() const;

    // Whether both name the same place, however each is spelt.
    bool isSameFile(const NativePath &other) const;

    friend bool operator==(const NativePath &a, const NativePath &b)
    {
        return a.m_native == b.m_native;
    }

private:
    QString m_display;
    QByteArray m_native;
};
