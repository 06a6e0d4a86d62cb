#include "AppDir.h"

#include "AppError.h"
#include "AtomicFile.h"
#include "FileCheck.h"
#include "ProfileFile.h"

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

QString preparedSettingsFile()
{
    return QDir(AppDir::path()).filePath(kSettingsFileName);
}

QString userSettingsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/zelk"_qs;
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
    const QString prepared = preparedSettingsFile();
    if (canWrite(path(), prepared))
        return prepared;
    const QFileInfo userDir(userSettingsDir());
    return userDir.isDir() && userDir.isWritable()
        ? QDir(userDir.filePath()).filePath(kSettingsFileName)
        : prepared;
}

void AppDir::setUpSettingsFile()
{
    const QString prepared = preparedSettingsFile();
    if (canWrite(path(), prepared) || !QDir().mkpath(userSettingsDir()))
        return;
    const QString userFile = settingsFile();
    // Read as settings are: a prepared file that is a device or a named
    // pipe would never end or never open. The copy is the user's to write,
    // though an installed copy's prepared file may be read-only.
    if (userFile == prepared || QFileInfo::exists(userFile)
        || FileCheck::problemOf(prepared) != FileCheck::Problem::None)
        return;
    if (const std::optional<QByteArray> bytes = ProfileFile::bytesOf(prepared)) {
        // A copy that fails leaves none: the prepared values stand in.
        try {
            AtomicFile::write(userFile, *bytes, QStringLiteral("AppDir"));
        } catch (const AppError &) {
        }
    }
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
