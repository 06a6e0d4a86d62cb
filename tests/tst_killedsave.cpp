#include "ProfileFile.h"
#include "TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A process killed while it saves leaves the old file whole, or the new one:
// never a part, never nothing, and no temporary file of the save stays
// behind once the new one is in place. The saving process is stopped at a
// chosen point of its save, then killed there.
class KilledSave : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();
};

namespace {

enum class Left { Old, New };

QByteArray documentBytes(QByteArrayView word)
{
    QByteArray bytes;
    const QByteArray line = "<p>an " + word.toByteArray() + " line of the page</p>\r\n";
    while (bytes.size() < 1024 * 1024)
        bytes += line;
    return bytes;
}

// Settings close to the largest a settings file may be.
QByteArray settingsBytes()
{
    QByteArray bytes = "[Pad]\r\n";
    for (int i = 0; bytes.size() < ProfileFile::kMaxSize - 4096; ++i)
        bytes += "Key" + QByteArray::number(i) + "=" + QByteArray(200, 'x') + "\r\n";
    return bytes + "[Sys]\r\nTmpFileName=zelktmpfile.tmp\r\n";
}

// The state letter of /proc/<pid>/stat, after the program's name.
char processState(qint64 pid)
{
    const QByteArray stat = readFile(u"/proc/%1/stat"_qs.arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// Whether the child stopped itself (save_stop) within the time a save takes.
bool waitUntilStopped(QProcess &child)
{
    for (int wait = 0; wait < 6000; ++wait) {
        if (processState(child.processId()) == 'T')
            return true;
        if (child.waitForFinished(10))
            return false;
    }
    return false;
}

// The file at path, by its bytes, which need not be UTF-8.
QByteArray readBytes(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return file.readAll();
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    QFile file;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
        && file.write(bytes) == bytes.size();
}

QList<QByteArray> entriesOf(const QByteArray &folder)
{
    QList<QByteArray> entries;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name = entry->d_name;
        if (name != "." && name != "..")
            entries += name;
    }
    ::closedir(dir);
    return entries;
}

} // namespace

void KilledSave::killedSaveLeavesAWholeFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("point");
    QTest::addColumn<Left>("left");

    const QByteArray settings = settingsBytes();
    const QByteArray storedSettings
        = *ProfileFile::writtenTo(settings, u"Sys", u"TmpFileName", u"a.tmp");
    // A folder whose name is no UTF-8 takes the save by the name's bytes, our
    // own write instead of QSaveFile's.
    const struct
    {
        const char *name;
        QString kind;
        QByteArray folder;
        QByteArray old;
        QByteArray saved;
    } saves[] = {
        { "document", u"document"_qs, "page", documentBytes("old"), documentBytes("new") },
        { "document by the name's bytes", u"document"_qs, "\x83y\x81[\x83W", documentBytes("old"),
          documentBytes("new") },
        { "settings", u"settings"_qs, "settings", settings, storedSettings },
    };
    const struct
    {
        const char *point;
        Left left;
    } points[] = {
        // Before our flush: nothing written yet.
        { "before-write", Left::Old },
        // The bytes written, neither on disk nor committed.
        { "after-write", Left::Old },
        // On disk, not committed: the rename comes after the sync.
        { "after-sync", Left::Old },
        { "after-rename", Left::New },
    };
    for (const auto &save : saves) {
        for (const auto &at : points) {
            QTest::addRow("%s, %s", save.name, at.point)
                << save.kind << save.folder << save.old << save.saved
                << QString::fromLatin1(at.point) << at.left;
        }
    }
}

void KilledSave::killedSaveLeavesAWholeFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, saved);
    QFETCH(QString, point);
    QFETCH(Left, left);

    const QTemporaryDir top;
    QVERIFY(top.isValid());
    const QByteArray folderPath = QFile::encodeName(top.path()) + '/' + folder;
    QCOMPARE(::mkdir(folderPath.constData(), 0700), 0);
    const QByteArray path = folderPath + "/page.html";
    QVERIFY(writeBytes(path, old));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_qs, QStringLiteral(ZELK_SAVE_STOP));
    environment.insert(u"ZELK_STOP_AT"_qs, point);
    child.setProcessEnvironment(environment);
    // As a file: URL, whose escapes carry any bytes of the name.
    const QString url = QString::fromLatin1("file://" + path.toPercentEncoding("/"));
    child.start(QStringLiteral(ZELK_SAVE_ONCE), { kind, url });
    QVERIFY(child.waitForStarted());
    QVERIFY2(waitUntilStopped(child),
             qPrintable(u"the save never stopped at %1: %2"_qs.arg(
                 point, QString::fromLocal8Bit(child.readAllStandardError()))));
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray now = readBytes(path);
    const QByteArray &expected = left == Left::Old ? old : saved;
    QVERIFY2(now == expected,
             qPrintable(u"%1 bytes, not the %2 file"_qs.arg(now.size())
                            .arg(left == Left::Old ? u"old"_qs : u"new"_qs)));
    // Killed before the commit, the save's temporary file may stay beside the
    // file (no process is left to remove it); nothing else appears, and
    // nothing is left once the new file is in place.
    QList<QByteArray> entries = entriesOf(folderPath);
    QVERIFY(entries.removeOne("page.html"));
    if (left == Left::New)
        QCOMPARE(entries, QList<QByteArray>());
    for (const QByteArray &rest : std::as_const(entries))
        QVERIFY2(rest.startsWith("page.html."), rest.constData());
}

QTEST_GUILESS_MAIN(KilledSave)
#include "tst_killedsave.moc"
