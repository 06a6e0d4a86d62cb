#pragma once

#include "AsNobody.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// A tmpfs of its own at a temporary folder, mounted while it lives: a disk
// that a test can fill or make read-only. Mounting needs root: where it
// fails, mounted() is false and the test skips.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &size = u"64k"_qs)
        : m_mounted(m_point.isValid() && !AsNobody::bound()
                    && QProcess::execute(u"mount"_qs,
                                         { u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size="_qs + size,
                                           u"tmpfs"_qs, m_point.path() })
                        == 0)
    {
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(u"umount"_qs, { m_point.path() });
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_point.path(); }
    QString filePath(const QString &name) const { return m_point.filePath(name); }

    // Fills what is left of the disk but room bytes, with a file "filler".
    bool fill(qint64 room = 0) const
    {
        QFile filler(filePath(u"filler"_qs));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'x');
        while (filler.write(block) > 0) { }
        return filler.size() >= room && filler.resize(filler.size() - room);
    }

    bool remountReadOnly() const
    {
        return QProcess::execute(u"mount"_qs, { u"-o"_qs, u"remount,ro"_qs, m_point.path() }) == 0;
    }

private:
    QTemporaryDir m_point;
    bool m_mounted;
};
