/*
 * Checks which settings file AppDir picks for a program folder: the one beside the program, one
 * under ../share/zelk, or a copy in the user's config folder when the program folder is read-only.
 * Where only the folder matters, the tests call AppDir in this process through its override. Where
 * the place of the executable or the user running it matters, they start appdir_probe and read the
 * two lines it prints. The override is state of the whole process, so it is cleared after each
 * test.
 */
#include "AppDir.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// The settings file AppDir chose, and whether the user it chose for may
// write it.
struct Chosen
{
    // Empty when the probe failed, so that a comparison with the expected path fails too.
    QString file;
    bool writable = false;
};

// Asks appdir_probe, run as nobody, with config as its config folder; with
// setUp, after the start's set-up.
Chosen chooseAsNobody(const QString &setpriv, const QString &probe, const QString &programDir,
                      const QString &config, bool setUp)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt on Linux takes the config location from XDG_CONFIG_HOME. With config as /tmp/x, the
    // user's file is therefore expected at /tmp/x/config/zelk/zelk.ini.
    environment.insert(u"XDG_CONFIG_HOME"_qs, config + u"/config"_qs);
    process.setProcessEnvironment(environment);
    // setpriv changes user and group, drops the supplementary groups and then runs the rest as a
    // command. The probe thus gets the program folder as argv[1], and --no-set-up, when added, as
    // argv[2], where it looks for it.
    QStringList arguments { u"--reuid=nobody"_qs, u"--regid=nogroup"_qs, u"--clear-groups"_qs,
                            probe, programDir };
    if (!setUp)
        arguments << u"--no-set-up"_qs;
    process.start(setpriv, arguments);
    // A program that never started, one that is still running after the default wait and one that
    // refused its arguments all end here.
    if (!process.waitForFinished() || process.exitCode() != 0) {
        qWarning("appdir_probe failed as nobody: %s", process.readAllStandardError().constData());
        return {};
    }
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    // value() gives an empty string for a line that is not there, so short output counts as
    // read-only and reads nothing out of range.
    return { lines.value(0), lines.value(1) == u"writable"_qs };
}

} // namespace

class TestAppDir : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the writable locations to folders of Qt's own for tests, so the copies made
    // and removed below leave the real settings of the user alone.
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
        // The folder is empty: the path expected does not depend on a zelk.ini being there yet.
        QTemporaryDir dir;
        AppDir::setOverride(dir.path());
        QCOMPARE(AppDir::settingsFile(), QDir(dir.path()).filePath(u"zelk.ini"_qs));
    }

    void preparedFilesAreFoundBesideTheProgramOrInShareZelk_data()
    {
        QTest::addColumn<bool>("beside");

        QTest::newRow("beside the program") << true;
        QTest::newRow("installed: ../share/zelk") << false;
    }
    void preparedFilesAreFoundBesideTheProgramOrInShareZelk()
    {
        QFETCH(bool, beside);
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(u"bin"_qs)
                && QDir(prefix.path()).mkpath(u"share/zelk"_qs));
        const QString probe = prefix.filePath(u"bin/appdir_probe"_qs);
        // The probe has to lie in this bin folder, because without an override AppDir goes by
        // where the running executable is. QFile::copy carries the permissions over, so the copy
        // can be run.
        QVERIFY(QFile::copy(QStringLiteral(ZELK_APPDIR_PROBE), probe));
        const QString prepared
            = prefix.filePath(beside ? u"bin/zelk.ini"_qs : u"share/zelk/zelk.ini"_qs);
        // An empty file is enough, as only the path chosen is compared.
        QFile file(prepared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QProcess process;
        // Without arguments the probe sets no override, and it does the start's set-up before it
        // asks.
        process.start(probe, {});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        const QString chosen
            = QString::fromLocal8Bit(process.readAllStandardOutput()).section(u'\n', 0, 0);
        // Canonical paths have no symbolic links or ".." steps, so bin/../share/zelk/zelk.ini
        // equals share/zelk/zelk.ini. For a file that does not exist the result is empty, which
        // fails here.
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(prepared).canonicalFilePath());
    }

    void readOnlyProgramFolderUsesACopyInTheConfigFolder_data()
    {
        QTest::addColumn<bool>("pipe");

        QTest::newRow("a prepared file") << false;
        // Copied, it would never open; it is not copied, and nothing waits.
        QTest::newRow("a named pipe in its place") << true;
    }
    void readOnlyProgramFolderUsesACopyInTheConfigFolder()
    {
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString prepared = QDir(dir.path()).filePath(u"zelk.ini"_qs);
        if (pipe) {
            QVERIFY(makeSpecialFile(u"named pipe"_qs, prepared));
        } else {
            QFile file(prepared);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Sys]\r\nFilter=x\r\n");
        }
        // Others may read it all, so the check can run as another user.
        QVERIFY(QFile::setPermissions(prepared, QFile::ReadOwner | QFile::ReadOther));
        // The folder loses its write permission, so no settings can be written beside the program,
        // but it can still be entered and read.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // QTemporaryDir can delete its content only while the folder is writable. The guard is
        // declared after dir, so it runs before dir is destroyed, also when a check fails or the
        // test is skipped.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });

        // Declared out here because choose still uses this folder after the branch that sets it
        // up.
        QTemporaryDir other;
        QString userDir;
        std::function<Chosen(bool setUp)> choose;
        // isWritable asks for the current user. For root it stays true whatever the permission
        // bits say, which leads to the second branch.
        if (!QFileInfo(dir.path()).isWritable()) {
            AppDir::setOverride(dir.path());
            userDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                + u"/zelk"_qs;
            choose = [](bool setUp) {
                if (setUp)
                    AppDir::setUpSettingsFile();
                const QString chosen = AppDir::settingsFile();
                return Chosen { chosen, QFileInfo(chosen).isWritable() };
            };
        } else {
            // Permissions do not bind root: the check runs as nobody.
            const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_qs);
            if (setpriv.isEmpty())
                QSKIP("running as root, whom permissions do not bind, and setpriv (util-linux), "
                      "which would run the check as another user, is missing");
            QVERIFY(other.isValid());
            // Anyone may read, write and enter it.
            QVERIFY(QFile::setPermissions(other.path(), QFile::Permissions(0x7777)));
            // A copy where nobody may run it, wherever the build folder is.
            const QString probe = QDir(other.path()).filePath(u"appdir_probe"_qs);
            QVERIFY(QFile::copy(QStringLiteral(ZELK_APPDIR_PROBE), probe));
            userDir = other.path() + u"/config/zelk"_qs;
            const QString programDir = dir.path();
            const QString config = other.path();
            // Captured by value: these strings end with this block, while choose is called after
            // it.
            choose = [=](bool setUp) {
                return chooseAsNobody(setpriv, probe, programDir, config, setUp);
            };
        }

        const QString userFile = QDir(userDir).filePath(u"zelk.ini"_qs);
        // A file left by an earlier run would make the check for its absence fail.
        QFile::remove(userFile);

        // Asking makes no copy: the start's set-up does.
        choose(false);
        QVERIFY(!QFileInfo::exists(userFile));
        const Chosen first = choose(true);
        // The path is the same in both rows; with the pipe there is just no file at it.
        QCOMPARE(first.file, userFile);
        if (pipe) {
            QVERIFY(!QFileInfo::exists(userFile));
            return;
        }
        QFile copy(userFile);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("[Sys]\r\nFilter=x\r\n"));
        // The prepared file is read-only, and a copy that kept its permissions would be too.
        QVERIFY(first.writable);
        copy.close();

        // A copy already there is the user's: it is not replaced.
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("[Sys]\r\nFilter=mine\r\n");
        copy.close();
        // The set-up runs a second time here, now with a file in place.
        QCOMPARE(choose(true).file, userFile);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("[Sys]\r\nFilter=mine\r\n"));
        QFile::remove(userFile);
    }
};

// A QCoreApplication is enough for these tests, so they need no display.
QTEST_GUILESS_MAIN(TestAppDir)
#include "tst_appdir.moc"
