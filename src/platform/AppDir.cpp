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
    if (const QString &dir = overrideDir(); !dir.isEmpty())
        return dir;
    const QDir program(QCoreApplication::applicationDirPath());
    if (program.exists(kSettingsFileName))
        return program.path();
    const QString shared = program.absoluteFilePath(QStringLiteral("../share/zelk"));
    return QFileInfo::exists(QDir(shared).filePath(kSettingsFileName)) ? QDir::cleanPath(shared)
                                                                       : program.path();
}

QString AppDir::settingsFile()
{
    const QString dir = path();
    const QString prepared = QDir(dir).filePath(kSettingsFileName);
    if (canWrite(dir, prepared))
        return prepared;

    const QString userDir
        = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/zelk"_qs;
    if (!QDir().mkpath(userDir) || !QFileInfo(userDir).isWritable())
        return prepared;
    const QString userFile = QDir(userDir).filePath(kSettingsFileName);
    // The copy keeps the prepared file's mode, which an installed copy may
    // have read-only.
    if (!QFileInfo::exists(userFile) && QFile::copy(prepared, userFile))
        QFile::setPermissions(userFile, QFile::permissions(userFile) | QFile::WriteOwner);
    return userFile;
}

bool AppDir::settingsKept()
{
    const QString file = settingsFile();
    return canWrite(QFileInfo(file).absolutePath(), file);
}

void AppDir::setOverride(const QString &dir)
{
    overrideDir() = dir;
}
