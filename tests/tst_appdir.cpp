#include "AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { AppDir::setOverride({}); }

    void pathIsTheProgramFolderUnlessOverridden()
    {
        QCOMPARE(AppDir::path(), QCoreApplication::applicationDirPath());
        QTemporaryDir dir;
        AppDir::setOverride(dir.path());
        QCOMPARE(AppDir::path(), dir.path());
    }

    void settingsFileIsBesideAWritableProgram()
    {
        QTemporaryDir dir;
        AppDir::setOverride(dir.path());
        QCOMPARE(AppDir::settingsFile(), QDir(dir.path()).filePath(u"zelk.ini"_qs));
    }

    void readOnlyProgramFolderUsesACopyInTheConfigFolder()
    {
        QTemporaryDir dir;
        const QString prepared = QDir(dir.path()).filePath(u"zelk.ini"_qs);
        QFile file(prepared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Sys]\r\nFilter=x\r\n");
        file.close();
        QVERIFY(QFile::setPermissions(prepared, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (QFileInfo(dir.path()).isWritable())
            QSKIP("permissions do not bind this user (root)");
        AppDir::setOverride(dir.path());

        const QString userDir
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/zelk"_qs;
        const QString userFile = QDir(userDir).filePath(u"zelk.ini"_qs);
        QFile::remove(userFile);

        QCOMPARE(AppDir::settingsFile(), userFile);
        QFile copy(userFile);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("[Sys]\r\nFilter=x\r\n"));
        QVERIFY(QFileInfo(userFile).isWritable());
        copy.close();

        // A copy already there is the user's: it is not replaced.
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("[Sys]\r\nFilter=mine\r\n");
        copy.close();
        QCOMPARE(AppDir::settingsFile(), userFile);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("[Sys]\r\nFilter=mine\r\n"));
        QFile::remove(userFile);
    }
};

QTEST_GUILESS_MAIN(TestAppDir)
#include "tst_appdir.moc"
