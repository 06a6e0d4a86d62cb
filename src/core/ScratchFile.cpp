/*
 * Creates the file in the constructor and removes it in the destructor, so the file lives as long
 * as the object. When neither name can be created the constructor throws, and the destructor then
 * does not run.
 */
#include "ScratchFile.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>

namespace {
const QString kSource = QStringLiteral("ScratchFile");
}

QString ScratchFile::fileNamePart(const QString &setting, const QString &fallback)
{
    static const QRegularExpression separators(QStringLiteral(R"([/\\])"));
    // The last section is what follows the last separator: "a/b\c.txt" gives "c.txt", and "a/"
    // gives the fallback.
    const QString name = setting.section(separators, -1).trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        return fallback;
    return name;
}

ScratchFile::ScratchFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QFile named(dir.filePath(name));
    if (named.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_path = named.fileName();
        return;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // The suffix stays at the end: "a.tar.gz" becomes "a.tar-XXXXXX.gz".
    QTemporaryFile unique(dir.filePath(info.completeBaseName() + u"-XXXXXX"_qs + suffix));
    unique.setAutoRemove(false);
    // Cleared so that an older error is not reported for this open.
    errno = 0;
    if (!unique.open()) {
        const int systemError = errno;
        throw AppError::fromFile(unique, systemError, dir.filePath(name),
                                 AppError::FileAccess::Write, kSource);
    }
    m_path = unique.fileName();
}

ScratchFile::~ScratchFile()
{
    QFile::remove(m_path);
}
