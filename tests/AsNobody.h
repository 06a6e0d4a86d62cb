#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

// Permissions do not bind root, who runs the tests here: a check that needs
// them runs this same test program again, as nobody, for one test function.
// The function prepares its files when preparedDir() is empty, then, as
// root, hands them to run() and returns; run as nobody (or by a normal
// user) it checks them.
namespace AsNobody {

inline bool bound()
{
    return geteuid() != 0;
}

// The folder the first run prepared, in the run as nobody; empty in the first.
inline QString preparedDir()
{
    return qEnvironmentVariable("ZELK_PREPARED_DIR");
}

// Lets nobody into a folder the test made (QTemporaryDir makes them 0700).
inline bool open(const QString &dir)
{
    return QFile::setPermissions(dir, QFileDevice::Permissions(0x7777));
}

// Runs the test function as nobody with dir as preparedDir() and the
// environment given added; fails the calling test when it fails, skips it
// without setpriv.
inline void run(const char *function, const QString &dir, const QProcessEnvironment &extra = {})
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("running as root, whom permissions do not bind, and setpriv (util-linux), "
              "which would run the check as another user, is missing");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZELK_PREPARED_DIR"), dir);
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::tempPath());
    process.start(setpriv,
                  { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                    QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                    QString::fromLatin1(function) });
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAll().constData());
}

} // namespace AsNobody
