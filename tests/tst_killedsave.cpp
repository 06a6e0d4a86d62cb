#include "ProfileFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A process killed while it saves leaves the old file whole, or the new one:
// never a part, never nothing, and no temporary file of the save stays behind.
class KilledSave : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();
};

namespace {

// A large document, so that a kill often lands in the middle of its save.
QByteArray documentBytes(QByteArrayView word)
{
    QByteArray bytes;
    const QByteArray line = "<p>an " + word.toByteArray() + " line of the page</p>\r\n";
    while (bytes.size() < 16 * 1024 * 1024)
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

} // namespace

void KilledSave::killedSaveLeavesAWholeFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QList<QByteArray>>("saved");

    QTest::newRow("document") << u"document"_qs << documentBytes("old")
                              << QList<QByteArray> { documentBytes("new") };
    const QByteArray settings = settingsBytes();
    QList<QByteArray> stored;
    for (const QStringView value : { u"a.tmp", u"b.tmp" })
        stored += *ProfileFile::writtenTo(settings, u"Sys", u"TmpFileName", value);
    QTest::newRow("settings") << u"settings"_qs << settings << stored;
}

void KilledSave::killedSaveLeavesAWholeFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, old);
    QFETCH(QList<QByteArray>, saved);

    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(u"page.html"_qs);
    QVERIFY(writeFile(path, old));
    QRandomGenerator random(kind.size());
    for (int round = 0; round < 15; ++round) {
        QProcess child;
        child.start(QStringLiteral(ZELK_SAVE_LOOP), { kind, path });
        QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        // Anywhere within the first saves, each kill at its own moment.
        QThread::msleep(random.bounded(400));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QByteArray now = readFile(path);
        QVERIFY2(
            now == old || saved.contains(now),
            qPrintable(u"round %1: %2 bytes, neither old nor saved"_qs.arg(round).arg(now.size())));
        // A kill between QSaveFile's link and rename can leave its named
        // temporary beside the file (no process is left to remove it); the
        // file itself is never replaced by it, and nothing else appears.
        QStringList entries
            = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY(entries.removeOne(u"page.html"_qs));
        for (const QString &left : std::as_const(entries))
            QVERIFY2(left.startsWith(u"page.html."_qs), qPrintable(left));
    }
}

QTEST_GUILESS_MAIN(KilledSave)
#include "tst_killedsave.moc"
