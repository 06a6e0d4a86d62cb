/*
 * Checks that failed saves, loads, scratch files and settings writes surface as an AppError with
 * the right number and a text naming the path. The first tests hand bare errno values to
 * fromSystemError; the later ones provoke real failures with missing folders, looping links,
 * used-up handles, full or read-only disks, a refused rename and closed folders. There errorOf
 * catches what the call throws and described builds the text to compare with. Several tests then
 * read the file or the editor again to see that the old content survived. Limits, attributes and
 * modes that a test changes are put back by scope guards.
 */
#include "AppError.h"
#include "AsNobody.h"
#include "ProfileFile.h"
#include "RichTextBox.h"
#include "ScratchFile.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/resource.h>

using Access = AppError::FileAccess;

namespace {

// What a new document of plain ASCII markup is saved in.
constexpr DocumentCodec::Encoding kEncoding = DocumentCodec::Encoding::Cp932;

// Expected texts without the path, which described adds. In the tests below 61 goes with kNoSpace,
// 70 with kCannotWrite and kCannotRead, 53 with kNoFile, 76 with kNoPath and 75 with kBadName,
// which also opens the text of errors that have no number of their own.
const QString kNoSpace = u"ディスクの空き容量が不足しています。"_qs;
const QString kCannotWrite = u"書き込みできません。"_qs;
const QString kCannotRead = u"読み込みできません。"_qs;
const QString kNoFile = u"ファイルが見つかりません。"_qs;
const QString kNoPath = u"パスが見つかりません。"_qs;
const QString kBadName = u"パス名が無効です。"_qs;

// Gives a copy of the AppError that call throws, or nullopt if it returns normally, so callers
// check the result before using it. Other exceptions pass through.
std::optional<AppError> errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error;
    }
    return std::nullopt;
}

// For kNoFile and /tmp/page.html this gives the text, a space and (/tmp/page.html).
QString described(const QString &text, const QString &path)
{
    return text + u" (%1)"_qs.arg(QDir::toNativeSeparators(path));
}

} // namespace

class TestFileErrors : public QObject
{
    Q_OBJECT

private slots:
    void systemErrorIsTheRunTimeErrorWindowsUsersKnow_data()
    {
        QTest::addColumn<int>("systemError");
        QTest::addColumn<Access>("access");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");

        const QString inFolder = u"page.html"_qs;
        // No folder named gone is made in the test, so ENOENT has to become 76 for this path and
        // 53 for the one above. The errno alone cannot tell them apart.
        const QString inMissing = u"gone/page.html"_qs;
        QTest::newRow("ENOSPC") << ENOSPC << Access::Write << inFolder << 61 << kNoSpace;
        QTest::newRow("EDQUOT") << EDQUOT << Access::Write << inFolder << 61 << kNoSpace;
        QTest::newRow("EACCES write") << EACCES << Access::Write << inFolder << 70 << kCannotWrite;
        QTest::newRow("EACCES read") << EACCES << Access::Read << inFolder << 70 << kCannotRead;
        QTest::newRow("EPERM write") << EPERM << Access::Write << inFolder << 70 << kCannotWrite;
        QTest::newRow("EROFS write") << EROFS << Access::Write << inFolder << 70 << kCannotWrite;
        QTest::newRow("EROFS read") << EROFS << Access::Read << inFolder << 70 << kCannotRead;
        QTest::newRow("ENOENT, the file") << ENOENT << Access::Read << inFolder << 53 << kNoFile;
        // Windows says "path not found" for a missing folder, read or written.
        QTest::newRow("ENOENT, its folder, read")
            << ENOENT << Access::Read << inMissing << 76 << kNoPath;
        QTest::newRow("ENOENT, its folder, write")
            << ENOENT << Access::Write << inMissing << 76 << kNoPath;
        QTest::newRow("ENOTDIR") << ENOTDIR << Access::Write << inFolder << 76 << kNoPath;
        QTest::newRow("EISDIR") << EISDIR << Access::Write << inFolder << 75 << kBadName;
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << Access::Read << inFolder << 75 << kBadName;
        QTest::newRow("ELOOP") << ELOOP << Access::Read << inFolder << 75 << kBadName;
        QTest::newRow("EIO") << EIO << Access::Read << inFolder << 57
                             << u"デバイス I/O エラーです。"_qs;
        QTest::newRow("EMFILE") << EMFILE << Access::Read << inFolder << 67
                                << u"ファイルが多すぎます。"_qs;
        QTest::newRow("ENFILE") << ENFILE << Access::Write << inFolder << 67
                                << u"ファイルが多すぎます。"_qs;
    }
    void systemErrorIsTheRunTimeErrorWindowsUsersKnow()
    {
        QFETCH(int, systemError);
        QFETCH(Access, access);
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);

        // Nothing has failed here, and the file does not exist; the temporary folder does, and it
        // has to live through this call for the ENOENT rows to differ.
        const AppError error = AppError::fromSystemError(systemError, path, access, u"Form1"_qs);
        QCOMPARE(error.number(), number);
        QCOMPARE(error.source(), u"Form1"_qs);
        QCOMPARE(error.description(), described(text, path));
    }

    // Windows programs have no number for these: the system's words say it.
    void systemErrorWithoutANumberKeepsTheSystemsWords_data()
    {
        QTest::addColumn<int>("systemError");

        QTest::newRow("ENXIO") << ENXIO;
        QTest::newRow("ETXTBSY") << ETXTBSY;
        QTest::newRow("EFBIG") << EFBIG;
    }
    void systemErrorWithoutANumberKeepsTheSystemsWords()
    {
        QFETCH(int, systemError);
        const QString path = u"/tmp/page.html"_qs;
        const AppError error
            = AppError::fromSystemError(systemError, path, Access::Write, u"Form1"_qs);
        // These share 75 with the bad-name errors; what tells them apart is the system's message
        // after the path. strerror gives it in the locale's encoding, hence fromLocal8Bit.
        QCOMPARE(error.number(), 75);
        QCOMPARE(error.description(),
                 described(kBadName, path) + u' '
                     + QString::fromLocal8Bit(std::strerror(systemError)));
    }

    // Real files that fail, saved and loaded through the editor; the
    // reason is the failing call's.
    void aFailingSaveOrLoadSaysWhy_data()
    {
        // Names the extra preparation a row needs, a looping link or a lowered handle limit; the
        // other rows fail by their path alone.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Access>("access");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");

        // NAME_MAX - 4 letters and the five characters of .html make NAME_MAX + 1 bytes: with a
        // limit of 255 that is 251 + 5 = 256.
        const QString tooLong = QString(NAME_MAX - 4, u'a') + u".html"_qs;
        QTest::newRow("save into a missing folder")
            << u""_qs << u"no/such/page.html"_qs << Access::Write << 76 << kNoPath;
        QTest::newRow("load from a missing folder")
            << u""_qs << u"no/such/page.html"_qs << Access::Read << 76 << kNoPath;
        QTest::newRow("load a missing file")
            << u""_qs << u"page.html"_qs << Access::Read << 53 << kNoFile;
        // The test makes file.html an ordinary file, so using it as a folder fails as a bad path,
        // not as a missing file.
        QTest::newRow("save through a file")
            << u""_qs << u"file.html/page.html"_qs << Access::Write << 76 << kNoPath;
        QTest::newRow("load through a file")
            << u""_qs << u"file.html/page.html"_qs << Access::Read << 76 << kNoPath;
        QTest::newRow("save a name one byte too long")
            << u""_qs << tooLong << Access::Write << 75 << kBadName;
        QTest::newRow("load a name one byte too long")
            << u""_qs << tooLong << Access::Read << 75 << kBadName;
        QTest::newRow("save through a looping link")
            << u"loop"_qs << u"loop/page.html"_qs << Access::Write << 75 << kBadName;
        QTest::newRow("load through a looping link")
            << u"loop"_qs << u"loop/page.html"_qs << Access::Read << 75 << kBadName;
        QTest::newRow("save with no file handle left")
            << u"no handles"_qs << u"page.html"_qs << Access::Write << 67
            << u"ファイルが多すぎます。"_qs;
        QTest::newRow("load with no file handle left")
            << u"no handles"_qs << u"page.html"_qs << Access::Read << 67
            << u"ファイルが多すぎます。"_qs;
    }
    void aFailingSaveOrLoadSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(Access, access);
        QFETCH(int, number);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(dir.filePath(u"file.html"_qs), "<p>a</p>"));
        if (kind == u"loop")
            QVERIFY(QFile::link(dir.filePath(u"loop"_qs), dir.filePath(u"loop"_qs)));
        // With the page in place, the lack of handles is the one reason left for the load to fail.
        // It has to be written before the limit is lowered.
        if (kind == u"no handles" && access == Access::Read)
            QVERIFY(writeFile(path, "<p>a</p>"));
        RichTextBox box;
        box.setText(u"<p>new</p>"_qs);

        std::optional<AppError> error;
        {
            rlimit handles {};
            QCOMPARE(getrlimit(RLIMIT_NOFILE, &handles), 0);
            // Runs at the end of this block, also when a check inside returns early, so the checks
            // after it and the later tests have their handles back. The hard limit is left alone,
            // so raising the soft one again needs no privilege.
            const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &handles); });
            if (kind == u"no handles") {
                // Below the handles already open: the next one is refused.
                rlimit none = handles;
                // A new descriptor now has to be below 3, and 0 to 2 are normally taken by the
                // standard streams. Descriptors already open stay usable.
                none.rlim_cur = 3;
                QCOMPARE(setrlimit(RLIMIT_NOFILE, &none), 0);
            }
            error = errorOf([&] {
                if (access == Access::Write)
                    box.SaveFile(path, kEncoding);
                else
                    box.LoadFile(path);
            });
        }

        QVERIFY(error);
        QCOMPARE(error->number(), number);
        QCOMPARE(error->description(), described(text, path));
        // A failed load must not have cleared or replaced the editor's text.
        QCOMPARE(box.Text(), u"<p>new</p>"_qs);
    }

    // Qt refuses a folder itself, with no system call failing: its own
    // reason goes with the number.
    void aSaveOntoAFolderSaysQtsReason()
    {
        QTemporaryDir dir;
        RichTextBox box;
        const std::optional<AppError> error = errorOf([&] { box.SaveFile(dir.path(), kEncoding); });
        QVERIFY(error);
        QCOMPARE(error->number(), 75);
        QVERIFY2(error->description().startsWith(described(kBadName, dir.path()) + u' '),
                 qPrintable(error->description()));
        // Qt's wording is not compared; there only has to be something after the space that
        // follows the path.
        QVERIFY(error->description().size() > described(kBadName, dir.path()).size() + 1);
    }

    // Reading offset 0 of a process's memory fails in the read itself.
    void aReadThatFailsOnTheDeviceIsAnIoError()
    {
        RichTextBox box;
        const QString path = u"/proc/self/mem"_qs;
        // Opening the file works, so this covers an error that comes up after a successful open.
        const std::optional<AppError> error = errorOf([&] { box.LoadFile(path); });
        QVERIFY(error);
        QCOMPARE(error->number(), 57);
        QCOMPARE(error->description(), described(u"デバイス I/O エラーです。"_qs, path));
    }

    // A disk of 64 KiB, filled. Qt writes a large text at once and the rest
    // from its buffer at flush; a write of which only a part fits fails in
    // the system call after it.
    void aSaveOntoAFullDiskSaysTheDiskIsFull_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("room");

        // The text is plain ASCII, so size is also its length in bytes. Qt's write buffer holds 16
        // KiB: 10 and 12000 bytes wait in it until the flush, 40000 go straight to the system.
        // With room for 8192, the first write of the 12000 can store that much, and the attempt at
        // the other 3808 fails.
        QTest::newRow("buffered, nothing fits") << 10 << 0;
        QTest::newRow("buffered, a part fits") << 12000 << 8192;
        QTest::newRow("at once, nothing fits") << 40000 << 0;
        QTest::newRow("at once, a part fits") << 40000 << 8192;
    }
    void aSaveOntoAFullDiskSaysTheDiskIsFull()
    {
        QFETCH(int, size);
        QFETCH(int, room);
        const SmallDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (it needs root)");
        const QString page = disk.filePath(u"page.html"_qs);
        const QString settings = disk.filePath(u"zelk.ini"_qs);
        // Both files are written before the disk is filled; their old content is what the failed
        // writes must leave untouched.
        QVERIFY(writeFile(page, "<p>old</p>"));
        QVERIFY(writeFile(settings, "[S]\r\nk=v\r\n"));
        QVERIFY(disk.fill(room));

        RichTextBox box;
        box.setText(QString(size, u'a'));
        const std::optional<AppError> error = errorOf([&] { box.SaveFile(page, kEncoding); });
        QVERIFY(error);
        QCOMPARE(error->number(), 61);
        QCOMPARE(error->description(), described(kNoSpace, page));
        QCOMPARE(readFile(page), QByteArray("<p>old</p>"));

        // The settings are stored with a value of the same size on the same full disk, so this
        // path meets the same shortage as the save.
        const std::optional<AppError> failure
            = errorOf([&] { ProfileFile::store(settings, u"S", u"k", QString(size, u'b')); });
        QVERIFY(failure);
        QCOMPARE(failure->number(), 61);
        QCOMPARE(failure->description(), described(kNoSpace, settings));
        QCOMPARE(readFile(settings), QByteArray("[S]\r\nk=v\r\n"));
    }

    void aReadOnlyDiskIsNotWritten()
    {
        const SmallDisk disk(u"1m"_qs);
        if (!disk.mounted())
            QSKIP("a tmpfs cannot be mounted here (it needs root)");
        const QString page = disk.filePath(u"page.html"_qs);
        const QString settings = disk.filePath(u"zelk.ini"_qs);
        QVERIFY(writeFile(page, "<p>old</p>"));
        QVERIFY(writeFile(settings, "[S]\r\nk=v\r\n"));
        // Has to come after the two files are written, since nothing can be created on the disk
        // from here on.
        QVERIFY(disk.remountReadOnly());

        RichTextBox box;
        box.setText(u"<p>new</p>"_qs);
        // An existing page and a new one: both have to fail with the same number and text.
        for (const QString &path : { page, disk.filePath(u"new.html"_qs) }) {
            const std::optional<AppError> error = errorOf([&] { box.SaveFile(path, kEncoding); });
            QVERIFY2(error, qPrintable(path));
            QCOMPARE(error->number(), 70);
            QCOMPARE(error->description(), described(kCannotWrite, path));
        }
        // Nothing is done with the ScratchFile beyond making it, so the error has to come from its
        // constructor.
        const std::optional<AppError> scratch
            = errorOf([&] { ScratchFile(disk.path(), u"zelk.tmp"_qs); });
        QVERIFY(scratch);
        QCOMPARE(scratch->number(), 70);
        QCOMPARE(scratch->description(), described(kCannotWrite, disk.filePath(u"zelk.tmp"_qs)));
        const std::optional<AppError> failure
            = errorOf([&] { ProfileFile::store(settings, u"S", u"k", u"w"); });
        QVERIFY(failure);
        QCOMPARE(failure->number(), 70);
        QCOMPARE(failure->description(), described(kCannotWrite, settings));
        QCOMPARE(readFile(page), QByteArray("<p>old</p>"));
    }

    // The rename that puts the saved file in place is the last call that
    // can fail: an append-only file may not be replaced.
    void aSaveWhoseRenameIsRefusedKeepsTheFileAndSaysWhy()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>old</p>"));
        // Where permissions bind the process, chattr is not even tried. A chattr that is not
        // installed gives a negative result from execute, which also leads to the skip.
        if (AsNobody::bound() || QProcess::execute(u"chattr"_qs, { u"+a"_qs, page }) != 0)
            QSKIP("the file cannot be made append-only here (it needs root and chattr)");
        // An append-only file cannot be deleted either. This guard is declared after dir, so it
        // runs first and the temporary folder can then be removed.
        const auto unlock = qScopeGuard([&] {
            QProcess::execute(u"chattr"_qs, { u"-a"_qs, page });
        });

        RichTextBox box;
        box.setText(u"<p>new</p>"_qs);
        const std::optional<AppError> error = errorOf([&] { box.SaveFile(page, kEncoding); });
        QVERIFY(error);
        QCOMPARE(error->number(), 70);
        QCOMPARE(error->description(), described(kCannotWrite, page));
        QCOMPARE(readFile(page), QByteArray("<p>old</p>"));
        // The file written for the save must be gone too, not left beside the page after the
        // refused rename.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { u"page.html"_qs });
    }

    // Root's folders, as nobody: one closed to others, one others may only read.
    void aFolderOfAnotherUserIsNeitherReadNorWritten()
    {
        QTemporaryDir made;
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty()) {
            dir = made.path();
            QVERIFY(AsNobody::open(dir));
            QVERIFY(QDir(dir).mkdir(u"closed"_qs) && QDir(dir).mkdir(u"shared"_qs));
            QVERIFY(writeFile(dir + u"/closed/page.html"_qs, "<p>theirs</p>"));
            QVERIFY(writeFile(dir + u"/shared/page.html"_qs, "<p>theirs</p>"));
            // Closed to the owner too, for a run by a user who is not root.
            QVERIFY(QFile::setPermissions(dir + u"/shared/page.html"_qs,
                                          QFileDevice::Permissions(0x4444)));
            QVERIFY(QFile::setPermissions(dir + u"/shared"_qs, QFileDevice::Permissions(0x5555)));
            // No rights at all, so a bound process cannot reach what is inside. The folders are
            // shut last because the files in them have to be written first.
            QVERIFY(QFile::setPermissions(dir + u"/closed"_qs, QFileDevice::Permissions()));
            if (!AsNobody::bound())
                return AsNobody::run("aFolderOfAnotherUserIsNeitherReadNorWritten", dir);
        }
        // Gives the folders their rights back before made is destroyed, so that their contents can
        // be deleted. The results are ignored, as the process may not own the folders.
        const auto reopen = qScopeGuard([&] {
            QFile::setPermissions(dir + u"/closed"_qs, QFileDevice::Permissions(0x7777));
            QFile::setPermissions(dir + u"/shared"_qs, QFileDevice::Permissions(0x7777));
        });
        // Reading shared/page.html is left out because its modes allow it. Writing there is
        // refused for the existing page and for a new file alike.
        const struct
        {
            QString name;
            Access access;
            QString text;
        } cases[] = {
            { u"closed/page.html"_qs, Access::Read, kCannotRead },
            { u"closed/new.html"_qs, Access::Write, kCannotWrite },
            { u"shared/page.html"_qs, Access::Write, kCannotWrite },
            { u"shared/new.html"_qs, Access::Write, kCannotWrite },
        };
        RichTextBox box;
        box.setText(u"<p>mine</p>"_qs);
        for (const auto &[name, access, text] : cases) {
            const QString path = dir + u'/' + name;
            // access is a structured binding, which C++17 does not let a lambda capture by
            // reference, so it is copied under its own name.
            const std::optional<AppError> error = errorOf([&, access = access] {
                if (access == Access::Write)
                    box.SaveFile(path, kEncoding);
                else
                    box.LoadFile(path);
            });
            QVERIFY2(error, qPrintable(name));
            QCOMPARE(error->number(), 70);
            QCOMPARE(error->description(), described(text, path));
        }
        // Neither the failed saves nor the failed load may change the editor's text.
        QCOMPARE(box.Text(), u"<p>mine</p>"_qs);
    }
};

// RichTextBox is a widget, so these tests need the full application object.
QTEST_MAIN(TestFileErrors)
#include "tst_fileerrors.moc"
