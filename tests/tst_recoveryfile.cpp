/*
 * Checks the recovery file's format and its handling on disk without a window. Contents go through
 * encode and decode in memory and through write and read on disk, and the two ways must agree.
 * Damaged or foreign bytes must end in an AppError, never in partly read contents. The tests share
 * one data folder for the whole run, so those that write use file names of their own.
 */
#include "AppError.h"
#include "RecoveryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Contents = RecoveryFile::Contents;
using Encoding = DocumentCodec::Encoding;
using LineEnding = DocumentCodec::LineEnding;
// addColumn and QFETCH carry Contents through Qt's meta-type system, which has to know the type.
Q_DECLARE_METATYPE(Contents)

namespace {

// The odd 123 milliseconds make a loss of precision show when the time is read back.
const QDateTime kKept = QDateTime::fromMSecsSinceEpoch(1'766'000'000'123);

Contents sample()
{
    // The name has the byte 0x83 where a character begins, which UTF-8 does not allow, so it comes
    // back whole only if the path is stored as bytes. Each optional field has a value here, which
    // makes this the fullest case.
    return { NativePath::fromNative("/docs/\x83y\x81[\x83W.html"),
             Encoding::Cp932,
             LineEnding::CrLf,
             FileStamp { 42, QDateTime::fromMSecsSinceEpoch(1'765'000'000'456) },
             kKept,
             QByteArray("<p>\xe6\x97\xa5\r\n\0\xf0\x9f\x98\x80</p>", 20) };
}

} // namespace

class TestRecoveryFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
        // The application name becomes part of the folder's path, as fileAndFolderAreTheUsersAlone
        // checks, so it is set before a test asks for the folder.
        QCoreApplication::setApplicationName(QStringLiteral("zelk"));
    }

    void contentsComeBackAsTheyWere_data()
    {
        QTest::addColumn<Contents>("contents");
        // Code page 932 cannot hold the emoji, and the text has a NUL: both are the user's text.
        QTest::newRow("opened file, name no UTF-8") << sample();
        // The three absent values, path, encoding and stamp, must come back absent and not as some
        // default.
        QTest::newRow("new document, encoding undecided")
            << Contents { {}, std::nullopt, LineEnding::Lf, std::nullopt, kKept, "abc\n" };
        // Covers the edges: a space and a non-ASCII letter in the path, a zero in the stamp and no
        // text at all.
        QTest::newRow("UTF-16 BE, CR, empty text")
            << Contents { NativePath(QStringLiteral("/a b/ü.txt")),
                          Encoding::Utf16BE,
                          LineEnding::Cr,
                          FileStamp { 0, kKept },
                          kKept,
                          {} };
        // The text may itself look like the file's end mark or header.
        QTest::newRow("text that looks like the format")
            << Contents { {},
                          Encoding::Utf8Bom,
                          LineEnding::CrLf,
                          std::nullopt,
                          kKept,
                          "zelk recovery 1\ntext: 3\n\nend\n" };
    }
    void contentsComeBackAsTheyWere()
    {
        QFETCH(Contents, contents);
        const QString path = QDir(RecoveryFile::folder()).filePath(QStringLiteral("a.recovery"));
        // The rows use the same name, so from the second row on this replaces an existing file.
        RecoveryFile::write(path, contents);
        // Written in pieces, the file is what encode() makes at once.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), RecoveryFile::encode(contents));
        const Contents back = RecoveryFile::read(path);
        // Field by field, so that a failure says which one was lost. The path is compared as bytes
        // because its display text may not be exact.
        QCOMPARE(back.path.native(), contents.path.native());
        QCOMPARE(back.encoding, contents.encoding);
        QCOMPARE(back.lineEnding, contents.lineEnding);
        QCOMPARE(back.stamp, contents.stamp);
        QCOMPARE(back.kept, contents.kept);
        QCOMPARE(back.utf8, contents.utf8);
    }

    // A power cut or a full disk may leave any prefix of a file behind.
    void everyCutFileIsRefused()
    {
        const QByteArray whole = RecoveryFile::encode(sample());
        // Begins with the empty file and stops one byte short of the whole, which is valid. Even a
        // file lacking just its last byte must be refused.
        for (qsizetype length = 0; length < whole.size(); ++length) {
            try {
                RecoveryFile::decode(whole.first(length));
                // Reached when decode() accepted the piece. QFAIL returns from the test and throws
                // nothing, so the handler below does not catch it.
                QFAIL(qPrintable(QStringLiteral("a file cut at %1 was read").arg(length)));
            } catch (const AppError &error) {
                QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
            }
        }
    }

    void foreignBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = RecoveryFile::encode(sample());
        QTest::newRow("a web page") << QByteArray("<html></html>\n");
        // replace() works in place, hence the copy in each row. If the searched text were not in
        // the file, the bytes would stay valid and the row would fail, so these strings must
        // follow any change of the format.
        QTest::newRow("a later version") << QByteArray(whole).replace("recovery 1", "recovery 2");
        QTest::newRow("bytes after the end") << whole + "x";
        QTest::newRow("unknown encoding") << QByteArray(whole).replace("code-page-932", "euc-jp");
        QTest::newRow("unknown line ending") << QByteArray(whole).replace("crlf", "nel");
        QTest::newRow("length not a number") << QByteArray(whole).replace("text: 20", "text: 2x");
        QTest::newRow("negative length") << QByteArray(whole).replace("text: 20", "text: -5");
    }
    void foreignBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        // Passes for an AppError alone; another exception fails as well as none.
        QVERIFY_THROWS_EXCEPTION(AppError, RecoveryFile::decode(bytes));
    }

    void fileAndFolderAreTheUsersAlone()
    {
        const QString folder = RecoveryFile::folder();
        // Opens the folder to everybody first, so the check below shows that write() narrows the
        // rights of a folder that already exists.
        QFile::setPermissions(folder, QFile::Permissions(0x7777));
        const QString path = QDir(folder).filePath(QStringLiteral("b.recovery"));
        RecoveryFile::write(path, sample());
        // The second write replaces a file instead of creating one, and the rights must be the
        // same after it.
        RecoveryFile::write(path, sample());
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Qt reports the owner and the current user separately. Here they are the same person, so
        // both sets of flags appear, and none for group or others.
        QCOMPARE(QFile::permissions(RecoveryFile::folder()),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                     | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(QFileInfo(folder).absolutePath(), m_home.filePath(QStringLiteral("zelk")));
        // No temporary file is left beside it.
        QCOMPARE(QDir(folder).entryList({ QStringLiteral("b.recovery*") }, QDir::Files),
                 QStringList { QStringLiteral("b.recovery") });
    }

    void setAsideKeepsTheFileUnderItsDate()
    {
        const QString path = QDir(RecoveryFile::folder()).filePath(QStringLiteral("c.recovery"));
        RecoveryFile::write(path, sample());
        const QByteArray bytes = RecoveryFile::encode(sample());
        // The new name puts the date in front of the old one: it starts with the day and a hyphen
        // and still ends in c.recovery. The file is moved, so nothing stays at the old path.
        const QString target = RecoveryFile::setAside(path);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QFileInfo(target).absolutePath(), RecoveryFile::setAsideFolder());
        QVERIFY(QFileInfo(target).fileName().startsWith(
            QDate::currentDate().toString(QStringLiteral("yyyyMMdd-"))));
        QVERIFY(QFileInfo(target).fileName().endsWith(QStringLiteral("c.recovery")));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void failedWriteLeavesNoTemporaryFile()
    {
        const QString folder = RecoveryFile::folder();
        // A folder in the file's place makes the rename fail after the write.
        const QString path = QDir(folder).filePath(QStringLiteral("d.recovery"));
        // The target is a folder, which a file cannot replace by renaming.
        QVERIFY(QDir().mkpath(path));
        QVERIFY_THROWS_EXCEPTION(AppError, RecoveryFile::write(path, sample()));
        // The pattern needs a further dot after the name, so it finds a leftover temporary file
        // but not the folder d.recovery itself.
        QCOMPARE(QDir(folder).entryList({ QStringLiteral("d.recovery.*") }, QDir::AllEntries),
                 QStringList());
    }

private:
    // Made with the test object and deleted with it, so files written by one test are still there
    // in the next.
    QTemporaryDir m_home;
};

// Creates a QCoreApplication, which is enough for the application name and needs no display.
QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "tst_recoveryfile.moc"
