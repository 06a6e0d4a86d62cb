#include "AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSettingsFileName = QStringLiteral("zelk.ini");

QString &overrideDir()
{
    static QString dir;
    return dir;
}

bool canWrite(const QString &dir, const QString &file)
{
    const QFileInfo info(file);
    return QFileInfo(dir).isWritable() && (!info.exists() || info.isWritable());
}

} // namespace

QString AppDir::path()
{
    const QString &dir = overrideDir();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

QString AppDir::settingsFile()
{
    const QString dir = path();
    const QString prepared = QDir(dir).filePath(kSettingsFileName);
    if (canWrite(dir, prepared))
        return prepared;

    const QString userDir
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/zelk"_qs;
    QDir().mkpath(userDir);
    const QString userFile = QDir(userDir).filePath(kSettingsFileName);
    // The copy keeps the prepared file's mode, which an installed copy may
    // have read-only.
    if (!QFileInfo::exists(userFile) && QFile::copy(prepared, userFile))
        QFile::setPermissions(userFile, QFile::permissions(userFile) | QFile::WriteOwner);
    return userFile;
}

void AppDir::setOverride(const QString &dir)
{
    overrideDir() = dir;
}
