/*
 * Builds real files, folders and symbolic links in temporary folders, then checks which Problem
 * problemOf names for a path and which AppError checkDocument throws for it. The data functions
 * pair a kind or size with the expected outcome, and the test of the same name creates that entry
 * on disk before asking. The permission test instead works in a folder from AsNobody, or prepares
 * one and may pass the check on to AsNobody::run.
 */
#include "AppError.h"
#include "AsNobody.h"
#include "FileCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Problem = FileCheck::Problem;

namespace {

// True only if opening, writing and resizing all succeed, in that order. The default size equals
// the three bytes written, so the resize then changes nothing.
bool makeFile(const QString &path, qint64 size = 3)
{
    QFile file(path);
    // A size beyond the bytes written makes a sparse file: nothing is stored.
    return file.open(QIODevice::WriteOnly) && file.write("abc") == 3 && file.resize(size);
}

} // namespace

class TestFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void tellsWhatKeepsAFileFromBeingRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Problem>("problem");

        QTest::newRow("file") << u"file"_qs << Problem::None;
        QTest::newRow("link to a file") << u"link to file"_qs << Problem::None;
        QTest::newRow("missing") << u"missing"_qs << Problem::Missing;
        QTest::newRow("folder") << u"folder"_qs << Problem::Folder;
        QTest::newRow("link to a folder") << u"link to folder"_qs << Problem::Folder;
        QTest::newRow("dangling link") << u"dangling"_qs << Problem::DanglingLink;
        QTest::newRow("link to itself") << u"self loop"_qs << Problem::LinkLoop;
        QTest::newRow("two links in a loop") << u"loop"_qs << Problem::LinkLoop;
    }
    void tellsWhatKeepsAFileFromBeingRead()
    {
        QFETCH(QString, kind);
        QFETCH(Problem, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        const QString file = dir.filePath(u"file.html"_qs);
        QVERIFY(makeFile(file));
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_qs));
        // QFile::link takes the target first and the link's name second. A symbolic link can be
        // made before its target exists, which the dangling and looping kinds rely on. The missing
        // kind matches no branch, so nothing is made at path.
        if (kind == u"file")
            QVERIFY(makeFile(path));
        else if (kind == u"link to file")
            QVERIFY(QFile::link(file, path));
        else if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"page.html"_qs));
        else if (kind == u"link to folder")
            QVERIFY(QFile::link(dir.filePath(u"folder"_qs), path));
        else if (kind == u"dangling")
            QVERIFY(QFile::link(dir.filePath(u"gone.html"_qs), path));
        else if (kind == u"self loop")
            QVERIFY(QFile::link(path, path));
        else if (kind == u"loop")
            QVERIFY(QFile::link(dir.filePath(u"other.html"_qs), path)
                    && QFile::link(path, dir.filePath(u"other.html"_qs)));

        QCOMPARE(FileCheck::problemOf(path), problem);
        // The description has to be empty for None and filled for the other problems in the table.
        QCOMPARE(FileCheck::describe(problem).isEmpty(), problem == Problem::None);
    }

    void aFileWithoutReadPermissionIsRefused()
    {
        // Outlives the call to AsNobody::run below, so the prepared folder is still there while
        // that runs.
        QTemporaryDir made;
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty()) {
            dir = made.path();
            QVERIFY(AsNobody::open(dir));
            QVERIFY(makeFile(dir + u"/locked.html"_qs));
            // Write permission alone keeps even the owner from reading. Root could read the file
            // all the same, so the checks below count only in a process that permissions bind.
            QVERIFY(QFile::setPermissions(dir + u"/locked.html"_qs, QFileDevice::WriteOwner));
            if (!AsNobody::bound())
                return AsNobody::run("aFileWithoutReadPermissionIsRefused", dir);
        }
        const QString path = dir + u"/locked.html"_qs;
        QCOMPARE(FileCheck::problemOf(path), Problem::Unreadable);
        try {
            FileCheck::checkDocument(path, u"RichTextBox"_qs);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::PermissionDenied));
            QVERIFY(error.description().contains(u"権限"_qs));
        }
    }

    void documentOverOneGibibyteIsRefusedBeforeReading_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");

        QTest::newRow("exactly 1 GiB") << FileCheck::kMaxDocumentSize << false;
        QTest::newRow("one byte more") << FileCheck::kMaxDocumentSize + 1 << true;
        // 4 GiB is 2 to the power of 32, which cut to 32 bits would be 0, so a size held in too
        // narrow a type would pass as small.
        QTest::newRow("4 GiB") << qint64(4) * FileCheck::kMaxDocumentSize << true;
    }
    void documentOverOneGibibyteIsRefusedBeforeReading()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"huge.html"_qs);
        // The temporary folder's file system has to allow a file of 4 GiB, or the row fails here.
        QVERIFY(makeFile(path, size));

        // Both ways out are checked against the table: returning normally needs refused to be
        // false, throwing needs it to be true.
        try {
            FileCheck::checkDocument(path, u"RichTextBox"_qs);
            QVERIFY(!refused);
        } catch (const AppError &error) {
            QVERIFY(refused);
            QCOMPARE(error.number(), int(AppError::OutOfMemory));
            QCOMPARE(error.description(),
                     u"ファイルが大きすぎます。開けるのは 1 GiB までです。 (%1)"_qs.arg(path));
        }
    }

    void documentThatIsNoFileIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");

        QTest::newRow("folder") << u"folder"_qs << int(AppError::PathFileAccess);
        // The link itself exists, yet the expected number is that of a missing file, unlike the
        // folder and the loop.
        QTest::newRow("dangling link") << u"dangling"_qs << int(AppError::FileNotFound);
        QTest::newRow("looping link") << u"loop"_qs << int(AppError::PathFileAccess);
    }
    void documentThatIsNoFileIsRefusedWithItsReason()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"page.html"_qs));
        else if (kind == u"dangling")
            QVERIFY(QFile::link(dir.filePath(u"gone.html"_qs), path));
        else
            QVERIFY(QFile::link(path, path));

        try {
            FileCheck::checkDocument(path, u"RichTextBox"_qs);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), number);
            // The expected text is built from problemOf and describe, so this checks that
            // checkDocument reports their reason with the path added; the wording itself is not
            // fixed here.
            QCOMPARE(error.description(),
                     FileCheck::describe(FileCheck::problemOf(path)) + u" (%1)"_qs.arg(path));
        }
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFileCheck)
#include "tst_filecheck.moc"
