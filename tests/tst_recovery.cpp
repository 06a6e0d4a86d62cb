/*
 * Follows unsaved text through its life as a recovery file, from typing in a Form1 window to the
 * question at the next start. One group of tests types, then polls the recovery folder through
 * theRecoveryFile until the expected text is there or the file is gone. The other group puts a
 * file there with leftBehind, calls offerRecovery and answers the dialogs through ModalAnswers.
 * init() moves the data folder into a new temporary one, so each test begins without recovery
 * files. Writes and removals may come later than the action that causes them, hence the timed
 * waits.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Cp932.h"
#include "Document.h"
#include "EditorColors.h"
#include "RecoveryFile.h"
#include "RecoveryKeeper.h"
#include "RecoveryOffer.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowSteps;
using Contents = RecoveryFile::Contents;

namespace {

// Given without an offset, so it is local time and the expected question can hold the same clock
// reading as fixed text.
const QDateTime kKept = QDateTime::fromString(u"2026-12-01T09:30:15"_qs, Qt::ISODate);

// A folder that does not exist gives an empty list, so tests can compare with QStringList() even
// when nothing was ever put there.
QStringList namesIn(const QString &folder, const QString &pattern)
{
    return QDir(folder).entryList({ pattern }, QDir::Files);
}

// The pattern passes over the lock files, which lie in the same folder.
QStringList recoveryFiles()
{
    return namesIn(RecoveryFile::folder(), u"*.recovery"_qs);
}

// The one recovery file there, read; empty contents when there is none or more.
std::optional<Contents> theRecoveryFile()
{
    const QStringList names = recoveryFiles();
    if (names.size() != 1)
        return std::nullopt;
    // A file that cannot be read at this moment counts as none, so a polling caller tries again
    // instead of ending the test with an exception.
    try {
        return RecoveryFile::read(QDir(RecoveryFile::folder()).filePath(names.first()));
    } catch (const AppError &) {
        return std::nullopt;
    }
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object, for settings that have to be
    // made that early. It must be static and public to be found.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    std::unique_ptr<QTemporaryDir> m_programDir;
    // Holds the test's documents and, under data, the recovery folder as well.
    std::unique_ptr<QTemporaryDir> m_work;

    QString workFile(const QString &name) const { return m_work->filePath(name); }

    // A recovery file left by a zelk that no longer runs.
    static QString leftBehind(const QString &name, const Contents &contents)
    {
        // No lock is taken for the file, and that makes it look abandoned;
        // fileOfARunningZelkIsNotOffered shows the opposite case.
        const QString path = QDir(RecoveryFile::folder()).filePath(name + u".recovery"_qs);
        RecoveryFile::write(path, contents);
        return path;
    }

    // Meant for polling: false while there is no file, more than one, an unreadable one or one
    // with an older text.
    static bool hasTypedText(const QByteArray &utf8)
    {
        const std::optional<Contents> kept = theRecoveryFile();
        return kept && kept->utf8 == utf8;
    }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_work->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), TestSettings::whole()));
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<html></html>"));
        AppDir::setOverride(m_programDir->path());
        // The variable is set anew for each test while the application is already running, so the
        // tests ask RecoveryFile::folder() for the path each time instead of storing it across
        // tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(workFile(u"data"_qs)));
    }

    void cleanup() { AppDir::setOverride({}); }

    void typedTextIsKeptUntilNotNeeded_data()
    {
        // The number picks the case in the test's switch; 3 goes to the default branch.
        QTest::addColumn<int>("ending");
        QTest::newRow("save") << 0;
        QTest::newRow("No at closing") << 1;
        QTest::newRow("No, then another document") << 2;
        QTest::newRow("the program ends") << 3;
    }
    void typedTextIsKeptUntilNotNeeded()
    {
        QFETCH(int, ending);
        auto form = start();
        QVERIFY(form);
        typeInto(*form, u"<p>あ"_qs);
        // The three bytes are あ in UTF-8. The file is written some time after the key, so one look
        // would be too early.
        QTRY_VERIFY_WITH_TIMEOUT(hasTypedText("<p>\xe3\x81\x82"), kTimeout);
        // The wait has just seen exactly one readable file, so the optional holds a value.
        const Contents kept = *theRecoveryFile();
        // A document that was never saved has no path, no decided encoding and no stamp; its line
        // ending is already the platform's.
        QVERIFY(kept.path.isEmpty());
        QCOMPARE(kept.encoding, std::nullopt);
        QCOMPARE(kept.lineEnding, DocumentCodec::platformLineEnding());
        QCOMPARE(kept.stamp, std::nullopt);
        // The lock says that this zelk still runs.
        QCOMPARE(namesIn(RecoveryFile::folder(), u"*.lock"_qs).size(), 1);

        const QString other = workFile(u"other.html"_qs);
        QVERIFY(writeFile(other, "<b>"));
        switch (ending) {
        case 0: {
            // A new document has no name yet, so saving it asks for one.
            ModalAnswers answers({ typeFileName(workFile(u"a.html"_qs)) });
            form->Save();
            QVERIFY(waitFor(answers));
            break;
        }
        case 1: {
            ModalAnswers answers({ press(QMessageBox::No) });
            form->close();
            QVERIFY(waitFor(answers));
            break;
        }
        case 2: {
            // The answers are used in order: No to the question about the changes, then the file
            // in the open dialog.
            ModalAnswers answers({ press(QMessageBox::No), chooseFile(other) });
            form->Toolbar1_ButtonClick(1);
            QVERIFY(waitFor(answers));
            QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(other));
            break;
        }
        default:
            // Destroys the window without closing it first, so no question is answered here. The
            // lock has to be gone as soon as the destructor returns, and is checked without a
            // wait.
            form.reset();
            QCOMPARE(namesIn(RecoveryFile::folder(), u"*.lock"_qs), QStringList());
            break;
        }
        // Whatever the ending, the text is now saved or given up, so its recovery file must go.
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles(), QStringList(), kTimeout);
        // Nor does a later write bring it back.
        QTest::qWait(1200);
        QCOMPARE(recoveryFiles(), QStringList());
    }

    void openedFileIsKeptWithItsForm()
    {
        const QString page = workFile(u"page.html"_qs);
        // Code page 932 and CRLF both differ from what a new document gets here, so the checks
        // below show that the form was taken from the file.
        QVERIFY(writeFile(page, Cp932::encode(u"<p>日本</p>\r\n"_qs)));
        auto form = start();
        QVERIFY(form && open(*form, page));
        // A load alone changes nothing: nothing is kept.
        QTest::qWait(1200);
        QCOMPARE(recoveryFiles(), QStringList());

        form->RichTextBox1->setSelStart(form->RichTextBox1->TextLength());
        QTest::keyClick(form->RichTextBox1, Qt::Key_Return);
        typeInto(*form, u"語"_qs);
        // The Return typed at the end appears as CRLF, the document's own line ending, and not as
        // a bare LF.
        const QByteArray text = u"<p>日本</p>\r\n\r\n語"_qs.toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(hasTypedText(text), kTimeout);
        const Contents kept = *theRecoveryFile();
        // Compared as the bytes of the file system, not as display text.
        QCOMPARE(kept.path.native(), QFile::encodeName(page));
        QCOMPARE(kept.encoding, DocumentCodec::Encoding::Cp932);
        QCOMPARE(kept.lineEnding, DocumentCodec::LineEnding::CrLf);
        // The file on disk was not touched since the load, so a stamp taken now equals the one
        // kept.
        QCOMPARE(kept.stamp, FileStamp::of(page));
    }

    // A text of many megabytes is copied over turns of the event loop while
    // keys keep coming at its end: the file holds it whole, as typed.
    void largeTextIsKeptWholeWhileTypedAtItsEnd()
    {
        // The shift binds tighter than the comparison: lines are added until there are at least 12
        // × 1,048,576 = 12,582,912 bytes.
        QByteArray lines;
        for (int line = 0; lines.size() < 12 << 20; ++line)
            lines += "<p>日本語 " + QByteArray::number(line) + "</p>\r\n";
        const QString page = workFile(u"large.html"_qs);
        QVERIFY(writeFile(page, Cp932::encode(QString::fromUtf8(lines))));
        auto form = start();
        QVERIFY(form && open(*form, page));
        form->RichTextBox1->setSelStart(form->RichTextBox1->TextLength());
        // Six keys with 150 ms between them spread the typing over about 0.9 seconds, so that keys
        // can arrive while a copy is under way.
        for (const QString &key : { u"a"_qs, u"語"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs }) {
            typeInto(*form, key);
            QTest::qWait(150);
        }
        // The whole text is compared, so a piece lost, doubled or taken from before a key would
        // show.
        QTRY_VERIFY_WITH_TIMEOUT(hasTypedText(lines + u"a語bcde"_qs.toUtf8()), kTimeout);
    }

    void failedWriteIsSaidOnceAndTriedAgain()
    {
        // A file where the folder should be: every write fails.
        const QString folder = RecoveryFile::folder();
        // Succeeds as well when the folder does not exist yet.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "x"));
        auto form = start();
        QVERIFY(form);
        QString message;
        ModalAnswers answers({ noteMessage(message) });
        typeInto(*form, u"a"_qs);
        QVERIFY(waitFor(answers));
        QVERIFY2(message.startsWith(u"復元用の記録を書き込めません。"_qs), qPrintable(message));
        // This write fails too, but the user was already told: after the wait the count of dialogs
        // is still one.
        typeInto(*form, u"b"_qs);
        QTest::qWait(1200);
        QCOMPARE(answers.seen.size(), 1);

        // With the obstacle gone, the next key is enough for a new attempt. The file then holds
        // abc, including what was typed while writing failed.
        QVERIFY(QFile::remove(folder));
        typeInto(*form, u"c"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(hasTypedText("abc"), kTimeout);
        QCOMPARE(answers.seen.size(), 1);
    }

    void questionSaysWhatWasKept_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("fileChanged");
        QTest::addColumn<QString>("expected");
        // The rows are built before init() makes the folders, so the document's path is not known
        // yet; %1 stands in its place and the test fills it in.
        const QString start = u"前回終了時に保存されていなかった内容があります。\n文書: "_qs;
        const QString when = u"\n記録日時: 2026/12/01 09:30:15\n"_qs;
        QTest::newRow("new document")
            << false << false << start + u"無題"_qs + when + u"復元しますか?"_qs;
        QTest::newRow("its file as it was")
            << true << false << start + u"%1"_qs + when + u"復元しますか?"_qs;
        QTest::newRow("its file changed since") << true << true
                                                << start + u"%1"_qs + when
                + u"ファイルは記録の後に変更されています。\n復元しますか?"_qs;
    }
    void questionSaysWhatWasKept()
    {
        QFETCH(bool, withFile);
        QFETCH(bool, fileChanged);
        QFETCH(QString, expected);
        const QString page = workFile(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>"));
        // The fields in order: path, encoding, line ending, stamp, time kept, text. As it stands
        // this is the new document's row.
        Contents contents { {},           std::nullopt, DocumentCodec::LineEnding::Lf,
                            std::nullopt, kKept,        "<p>x" };
        if (withFile) {
            contents.path = NativePath(page);
            // Taken before the file is rewritten below, so in the changed row it describes the
            // earlier state and the question must say so.
            contents.stamp = FileStamp::of(page);
            if (fileChanged)
                QVERIFY(writeFile(page, "<p>changed"));
            expected = expected.arg(QDir::toNativeSeparators(page));
        }
        const QString kept = leftBehind(u"a"_qs, contents);
        auto form = start();
        QVERIFY(form);
        QString text;
        bool yesIsDefault = false;
        // Records the question and closes the box without pressing a button, the third way out
        // beside Yes and No. The check for the default button matters because
        // yesRestoresTheDocumentUnsaved answers with Return alone.
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            text = box->text();
            yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            modal->close();
        } });
        form->offerRecovery();
        QVERIFY(waitFor(answers));
        QCOMPARE(text, expected);
        QVERIFY(yesIsDefault);
        // Closed: kept for the next start, nothing set aside, nothing restored.
        QVERIFY(QFile::exists(kept));
        QCOMPARE(namesIn(RecoveryFile::setAsideFolder(), u"*"_qs), QStringList());
        // True means no unsaved changes: the window still holds its untouched, empty document.
        QVERIFY(form->RichTextChgFlg());
        QCOMPARE(form->RichTextBox1->utf8(), QByteArrayView());
    }

    void yesRestoresTheDocumentUnsaved()
    {
        const QString page = workFile(u"page.html"_qs);
        QVERIFY(writeFile(page, Cp932::encode(u"<p>日本</p>\r\n"_qs)));
        const QString text = u"<p>日本</p>\r\n<b>語</b>"_qs;
        const QString kept = leftBehind(u"a"_qs,
                                        { NativePath(page), DocumentCodec::Encoding::Cp932,
                                          DocumentCodec::LineEnding::CrLf, FileStamp::of(page),
                                          kKept, text.toUtf8() });
        auto form = start();
        QVERIFY(form);
        ModalAnswers answers({ [](QWidget *modal) {
            // Return presses the default button, which is Yes.
            QTest::keyClick(modal, Qt::Key_Return);
        } });
        form->offerRecovery();
        QVERIFY(waitFor(answers));
        QCOMPARE(form->RichTextBox1->utf8(), text.toUtf8());
        // One sign for each of the 18 characters, the line break counting as one. T stands for the
        // brackets and the slash, a dot for the rest: <p> gives T.T, the two characters after it
        // two dots, </p> gives TT.T.
        QCOMPARE(colorPattern(*form->RichTextBox1, TestSettings::kText, TestSettings::kTag),
                 u"T.T..TT.T.T.T.TT.T"_qs);
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(page));
        // The restored text differs from the file on disk, so it must count as unsaved.
        QVERIFY(!form->RichTextChgFlg());
        // Nothing written to the document's file until a save.
        QCOMPARE(readFile(page), Cp932::encode(u"<p>日本</p>\r\n"_qs));
        // This zelk keeps it from now on: no other one offers it.
        QVERIFY(!QLockFile(RecoveryKeeper::lockPathOf(kept)).tryLock(0));

        form->RichTextBox1->setSelStart(form->RichTextBox1->TextLength());
        QTest::keyClick(form->RichTextBox1, Qt::Key_Return);
        typeInto(*form, u"!"_qs);
        // The path came back with the text, so this save asks nothing, and it writes in code page
        // 932 with CRLF as before.
        form->Save();
        QCOMPARE(readFile(page), Cp932::encode(text + u"\r\n!"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles(), QStringList(), kTimeout);
    }

    void noSetsTheFileAside()
    {
        const QString kept = leftBehind(
            u"a"_qs, { {}, std::nullopt, DocumentCodec::LineEnding::Lf, std::nullopt, kKept, "x" });
        // Read now, because the answer No moves the file away; the copy set aside must have the
        // same bytes.
        const QByteArray bytes = readFile(kept);
        auto form = start();
        QVERIFY(form);
        ModalAnswers answers({ press(QMessageBox::No) });
        form->offerRecovery();
        QVERIFY(waitFor(answers));
        QCOMPARE(recoveryFiles(), QStringList());
        const QStringList aside = namesIn(RecoveryFile::setAsideFolder(), u"*"_qs);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readFile(QDir(RecoveryFile::setAsideFolder()).filePath(aside.first())), bytes);
        QCOMPARE(form->RichTextBox1->utf8(), QByteArrayView());
    }

    void brokenFileIsSetAsideAndNamed()
    {
        const Contents contents { {},           std::nullopt, DocumentCodec::LineEnding::Lf,
                                  std::nullopt, kKept,        "good" };
        const QString good = leftBehind(u"good"_qs, contents);
        const QString cut = QDir(RecoveryFile::folder()).filePath(u"cut.recovery"_qs);
        // Without its last three bytes the file has an incomplete end, and reading it must fail.
        const QByteArray cutBytes = RecoveryFile::encode(contents).chopped(3);
        QVERIFY(writeFile(cut, cutBytes));
        // The cut one is the newer, so it is tried first.
        QFile goodFile(good);
        // setFileTime() works on an open file only. The good file is dated 60 seconds back.
        QVERIFY(goodFile.open(QIODevice::ReadWrite));
        QVERIFY(goodFile.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
        goodFile.close();

        auto form = start();
        QVERIFY(form);
        QString message;
        QString question;
        // The order of the answers is part of the test: first the message about the cut file, then
        // the question about the good one.
        ModalAnswers answers({ noteMessage(message), press(QMessageBox::Yes, &question) });
        form->offerRecovery();
        QVERIFY(waitFor(answers));
        const QStringList aside = namesIn(RecoveryFile::setAsideFolder(), u"*"_qs);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = QDir(RecoveryFile::setAsideFolder()).filePath(aside.first());
        QVERIFY2(message.contains(QDir::toNativeSeparators(asidePath)), qPrintable(message));
        QCOMPARE(readFile(asidePath), cutBytes);
        QVERIFY(question.startsWith(u"前回終了時"_qs));
        QCOMPARE(form->RichTextBox1->utf8(), QByteArrayView("good"));
    }

    void fileOfARunningZelkIsNotOffered()
    {
        const QString kept = leftBehind(
            u"a"_qs, { {}, std::nullopt, DocumentCodec::LineEnding::Lf, std::nullopt, kKept, "x" });
        // Held by this same process, yet a second QLockFile on the path is refused all the same,
        // so it stands for another running zelk.
        QLockFile running(RecoveryKeeper::lockPathOf(kept));
        QVERIFY(running.tryLock(0));
        auto form = start();
        QVERIFY(form);
        ModalAnswers answers({});
        form->offerRecovery();
        // Nothing is expected to happen, so there is no condition to wait for, just a span in
        // which a dialog could appear.
        QTest::qWait(200);
        QCOMPARE(answers.seen, QStringList());
        QVERIFY(QFile::exists(kept));
    }

    void fileNamedAtStartOpensAfterTheAnswer()
    {
        leftBehind(u"a"_qs,
                   { {}, std::nullopt, DocumentCodec::LineEnding::Lf, std::nullopt, kKept, "x" });
        const QString other = workFile(u"other.html"_qs);
        QVERIFY(writeFile(other, "<b>"));
        auto form = start();
        QVERIFY(form);
        QString unsaved;
        // Yes restores the text as unsaved. Opening the named file then raises the usual question,
        // and No gives the restored text up, so its recovery file goes as well.
        ModalAnswers answers({ press(QMessageBox::Yes), press(QMessageBox::No, &unsaved) });
        form->offerRecovery();
        form->OpenAtStart(NativePath(other));
        QVERIFY(waitFor(answers));
        QCOMPARE(unsaved, u"内容がが変更されています、保存しますか"_qs);
        QCOMPARE(form->RichTextBox1->utf8(), QByteArrayView("<b>"));
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles(), QStringList(), kTimeout);
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
