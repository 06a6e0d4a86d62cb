/*
 * Drives the main window through openings and saves that fail, and checks what is left in the
 * editor, on disk and in the messages shown. Before each data row init() makes a program folder
 * with zelk.ini and points AppDir at it; a test then starts its window, often through
 * startWithADocument(). The dialogs are answered by a ModalAnswers list, which is set up before
 * the action that opens them and answers in the order they come. Two tests may hand themselves
 * over to AsNobody, and two put their files on a SmallDisk.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "AsNobody.h"
#include "Browser.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "Form1.h"
#include "Form2.h"
#include "RichTextBox.h"
#include "SmallDisk.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace WindowSteps;

namespace {

const QByteArray kSettings
    = "[RtxtCaption]\r\nFontName=IPAGothic\r\nFontSize=10.5\r\n" + TestSettings::textColor();

const QString kFullDiskSettings
    = u"設定ファイル %1 に書き込めません: ディスクの空き容量が不足しています。 "
      "(今回の設定はこの実行中だけ有効です)"_qs;

// Makes what kind names at path: a file that cannot be opened as a document.
bool makeBadFile(const QString &kind, const QString &path)
{
    // The length is given because the bytes hold NUL characters: built from the bare literal, the
    // array would end at the first one, after 8 bytes. The 8 before it, 4 up to the carriage
    // return and the 4 letters make 16.
    if (kind == u"binary")
        return writeFile(path, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    if (kind == u"nul")
        return writeFile(path, QByteArray("<p>a</p>\0<p>b</p>", 17));
    // The little-endian mark, two whole units and a single byte: 2 + 4 + 1 = 7. The odd size
    // leaves the last unit without its second half.
    if (kind == u"utf-16 cut")
        return writeFile(path, QByteArray("\xFF\xFE<\0p\0>", 7));
    // 0x82 starts a two-byte character in code page 932, but 0x20 cannot be its second byte; nor
    // can 0x82 start a character in UTF-8.
    if (kind == u"no code page 932")
        return writeFile(path, QByteArray("<p>\x82\x20</p>"));
    if (kind == u"folder")
        return QDir().mkdir(path);
    if (kind == u"dangling")
        return QFile::link(path + u".gone"_qs, path);
    // One byte over 1 GiB: 1073741824 + 1. resize() only sets the length, so where sparse files
    // are supported this takes hardly any room.
    if (kind == u"huge") {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize((qint64(1) << 30) + 1);
    }
    return makeSpecialFile(kind, path);
}

} // namespace

class TestDocumentFaults : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // The folder AppDir is pointed at. Replacing the pointer removes the old folder from disk, so
    // the override has to be set again after each replacement.
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_documents;

    QString document(const QString &name) const { return m_documents->filePath(name); }
    QString settingsFile() const { return m_programDir->filePath(u"zelk.ini"_qs); }

    // The window with first.html open and typed into: the document a
    // failure must leave as it is.
    std::unique_ptr<Form1> startWithADocument()
    {
        const QString first = document(u"first.html"_qs);
        // Null tells the caller that a step failed: QVERIFY cannot stand here, as it returns
        // without a value.
        if (!writeFile(first, "<b>first</b>"))
            return nullptr;
        auto form = start();
        if (!form || !open(*form, first))
            return nullptr;
        form->RichTextBox1->setSelStart(0);
        form->RichTextBox1->insert(u"!"_qs);
        return form;
    }

    // Compares with what startWithADocument() set up, so nothing else may have been typed or saved
    // since. A failed check returns from this helper alone: the caller goes on, but the test
    // counts as failed.
    static void verifyKept(const Form1 &form, const QString &first)
    {
        QCOMPARE(form.DocumentPath(), QDir::toNativeSeparators(first));
        QCOMPARE(form.RichTextBox1->Text(), u"!<b>first</b>"_qs);
        // False means that an edit is not saved yet; the tests below see it turn true after a save
        // that succeeded.
        QCOMPARE(form.RichTextChgFlg(), false);
        QVERIFY(form.RichTextBox1->isVisible());
    }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_documents->isValid());
        QVERIFY(writeFile(settingsFile(), kSettings));
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
        AppDir::setOverride(m_programDir->path());
    }

    // Runs after failed rows too, so that the override does not go on naming a folder that the
    // next init() removes.
    void cleanup() { AppDir::setOverride({}); }

    void aFileThatIsNoTextDocumentIsRefusedAndTheDocumentKept_data()
    {
        QTest::addColumn<QString>("kind");
        // The start of the message up to its number. The test appends RichTextBox to it, so 5
        // cannot pass for 53, nor 7 for 75.
        QTest::addColumn<QString>("error");

        // Number 5 is for contents that are no text, 75 for what is no regular file, 53 for a link
        // whose target is missing and 7 for a size over the limit.
        QTest::newRow("an image") << u"binary"_qs << u"ｴﾗｰ番号  5"_qs;
        QTest::newRow("text with a NUL") << u"nul"_qs << u"ｴﾗｰ番号  5"_qs;
        QTest::newRow("utf-16 cut off") << u"utf-16 cut"_qs << u"ｴﾗｰ番号  5"_qs;
        QTest::newRow("no code page 932") << u"no code page 932"_qs << u"ｴﾗｰ番号  5"_qs;
        QTest::newRow("a folder") << u"folder"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a dangling link") << u"dangling"_qs << u"ｴﾗｰ番号  53"_qs;
        QTest::newRow("over 1 GiB (sparse)") << u"huge"_qs << u"ｴﾗｰ番号  7"_qs;
        QTest::newRow("a named pipe") << u"named pipe"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a link to /dev/zero") << u"/dev/zero"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a socket") << u"socket"_qs << u"ｴﾗｰ番号  75"_qs;
    }
    void aFileThatIsNoTextDocumentIsRefusedAndTheDocumentKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        auto form = startWithADocument();
        QVERIFY(form);
        const QString bad = document(u"bad.html"_qs);
        QVERIFY(makeBadFile(kind, bad));
        // Reading a named pipe here would wait for ever.
        const QByteArray before = QFileInfo(bad).isFile() ? readFile(bad) : QByteArray();

        QString errorText;
        // The unsaved edit makes the window ask first: No is pressed, then the bad file is chosen,
        // then the error is read.
        ModalAnswers answers({ press(QMessageBox::No), chooseFile(bad), noteMessage(errorText) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        QVERIFY2(errorText.startsWith(error + u"RichTextBox"_qs), qPrintable(errorText));
        verifyKept(*form, document(u"first.html"_qs));
        if (QFileInfo(bad).isFile())
            QCOMPARE(readFile(bad), before);
    }

    // The command line, and the page the preview shows, swapped for a
    // named pipe after it was shown: neither waits on the pipe.
    void whatIsNoRegularFileIsRefusedOnEveryWayIn()
    {
        const QString pipe = document(u"pipe.html"_qs);
        QVERIFY(makeSpecialFile(u"named pipe"_qs, pipe));
        const QString refusal
            = u"通常のファイルではないため開けません (デバイス、名前付きパイプなど)。 (%1)"_qs;
        auto form = start();
        QVERIFY(form);
        QString errorText;
        ModalAnswers atStart({ noteMessage(errorText) });
        form->OpenAtStart(pipe);
        QVERIFY(waitFor(atStart));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  75"_qs) && errorText.contains(refusal.arg(pipe)),
                 qPrintable(errorText));
        QCOMPARE(form->DocumentPath(), QString());

        form = startWithADocument();
        QVERIFY(form);
        const QString page = document(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>shown</p>"));
        form->WebBrowser1->Navigate(page);
        // The swap below has to wait until the page is shown; done earlier, the preview itself
        // would meet the pipe.
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()), QUrl::fromLocalFile(page),
                                  kTimeout);
        // QFile::rename() does not replace an existing file, so the page is removed first. From
        // here on the path the preview shows leads to the pipe.
        QVERIFY(QFile::remove(page) && QFile::rename(pipe, page));
        ModalAnswers answers({ press(QMessageBox::No), noteMessage(errorText) });
        form->Command4_Click();
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        // errorText may still hold the message about pipe.html; looking for the path of page.html
        // makes sure that this is a new one.
        QVERIFY2(errorText.contains(refusal.arg(page)), qPrintable(errorText));
        verifyKept(*form, document(u"first.html"_qs));
    }

    // A gibibyte that starts with NUL bytes (a sparse file) is refused at
    // its start: the rest is never read.
    void aHugeFileThatIsNoTextIsRefusedHavingReadLittleOfIt()
    {
        const QString huge = document(u"huge.html"_qs);
        QFile file(huge);
        // Exactly 1 GiB, one byte less than the huge file of makeBadFile(), which is refused with
        // number 7 for its size. This one has to get past the size check and fail on its contents,
        // with number 5.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30));
        file.close();
        auto form = start();
        QVERIFY(form);
        // Takes the number after the label from the system's count of what this process has read;
        // 7 is the length of the label with its space, so 'rchar: 5120' gives 5120.
        const auto bytesRead = [] {
            const QByteArray io = readFile(u"/proc/self/io"_qs);
            const qsizetype at = io.indexOf("rchar: ") + 7;
            return io.mid(at, io.indexOf('\n', at) - at).toLongLong();
        };
        const qint64 before = bytesRead();
        QString errorText;
        ModalAnswers answers({ noteMessage(errorText) });
        form->OpenAtStart(huge);
        QVERIFY(waitFor(answers));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  5"_qs) && errorText.contains(u"NUL"_qs),
                 qPrintable(errorText));
        // 64 << 20 is 67108864 bytes, a sixteenth of the file: room for other reads of the
        // process, but far from a full read.
        QVERIFY2(bytesRead() - before < qint64(64) << 20,
                 qPrintable(QString::number(bytesRead() - before)));
    }

    void aFileThatLostItsReadPermissionAfterTheDialogIsRefused()
    {
        // When no folder was prepared and bound() is false, the test opens up its folders, hands
        // itself by name to AsNobody::run() and ends. Otherwise it goes on to the steps below.
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty() && !AsNobody::bound()) {
            QVERIFY(AsNobody::open(m_documents->path()));
            QVERIFY(AsNobody::open(m_programDir->path()));
            QVERIFY(QFile::setPermissions(settingsFile(), QFileDevice::Permissions(0x6666)));
            return AsNobody::run("aFileThatLostItsReadPermissionAfterTheDialogIsRefused",
                                 m_documents->path() + u'|' + m_programDir->path());
        }
        if (!dir.isEmpty()) {
            // The two folders come joined by a bar: in /tmp/d|/tmp/p, field 0 is the documents
            // folder and the rest the program folder.
            AppDir::setOverride(dir.section(u'|', 1));
            // The documents go into a new folder inside the prepared one. Its files are then
            // created by the user running this pass, who may therefore change their permissions.
            m_documents = std::make_unique<QTemporaryDir>(dir.section(u'|', 0, 0) + u"/XXXXXX"_qs);
        }
        auto form = startWithADocument();
        QVERIFY(form);
        const QString page = document(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>mine</p>"));
        // accepted() is sent once the choice is made, so the dialog still sees a readable file and
        // the opening after it does not. The connection has to come before the choice, or the
        // signal could be missed.
        const ModalAnswers::Step chooseThenLock = [&](QWidget *modal) {
            connect(qobject_cast<QFileDialog *>(modal), &QDialog::accepted, this,
                    [page] { QFile::setPermissions(page, QFileDevice::WriteOwner); });
            chooseFile(page)(modal);
        };
        QString errorText;
        ModalAnswers answers({ press(QMessageBox::No), chooseThenLock, noteMessage(errorText) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  70"_qs), qPrintable(errorText));
        verifyKept(*form, document(u"first.html"_qs));
    }

    void savingOverAFileChangedElsewhereAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");

        QTest::newRow("yes overwrites") << QMessageBox::Yes;
        QTest::newRow("no keeps theirs") << QMessageBox::No;
    }
    void savingOverAFileChangedElsewhereAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        auto form = startWithADocument();
        QVERIFY(form);
        const QString first = document(u"first.html"_qs);

        // Unchanged on disk, saving asks nothing, again and again.
        ModalAnswers none({});
        // The second save shows that the first one renewed what is known of the file: otherwise
        // the window's own write would count as a change from elsewhere.
        form->Save();
        form->Save();
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(readFile(first), QByteArray("!<b>first</b>"));

        // Another program writes the file.
        QVERIFY(writeFile(first, "<i>theirs, longer</i>"));
        QString question;
        ModalAnswers answers({ press(answer, &question) });
        form->RichTextBox1->insert(u"?"_qs);
        const QString mine = form->RichTextBox1->Text();
        form->Save();
        QVERIFY(waitFor(answers));
        QVERIFY2(question.contains(u"ほかのプログラムで変更されています"_qs)
                     && question.contains(QDir::toNativeSeparators(first)),
                 qPrintable(question));
        // Yes puts the editor's text in the file, No leaves the other program's bytes. The editor
        // keeps its text either way, and after No it still counts as unsaved.
        QCOMPARE(readFile(first),
                 answer == QMessageBox::Yes ? mine.toLatin1()
                                            : QByteArray("<i>theirs, longer</i>"));
        QCOMPARE(form->RichTextBox1->Text(), mine);
        QCOMPARE(form->RichTextChgFlg(), answer == QMessageBox::Yes);

        // The question at closing asks the same before its save.
        form->RichTextBox1->insert(u"?"_qs);
        QVERIFY(writeFile(first, "<i>theirs again</i>"));
        // Yes to saving, the document's own file as the name, then No to overwriting it. That No
        // has to stop the closing as well, or the edit would be lost with the window.
        ModalAnswers closing(
            { press(QMessageBox::Yes), chooseFile(first), press(QMessageBox::No) });
        QVERIFY(!form->close());
        QVERIFY(waitFor(closing));
        QCOMPARE(readFile(first), QByteArray("<i>theirs again</i>"));
        QVERIFY(form->isVisible());
    }

    // The question's save under another name leaves the document's own
    // file, and what zelk knows of it: a later save asks nothing.
    void aSaveUnderAnotherNameAtTheQuestionKeepsTheDocumentsStamp()
    {
        auto form = startWithADocument();
        QVERIFY(form);
        const QString first = document(u"first.html"_qs);
        const QString copy = document(u"copy.html"_qs);
        // Told once the file is written; the save shows it is busy meanwhile.
        std::optional<Qt::CursorShape> whileSaving;
        // The shape stays unset when the signal does not come or no override cursor is in place,
        // so the comparison below fails in both cases.
        connect(form->RichTextBox1, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [&] {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                whileSaving = cursor->shape();
        });
        ModalAnswers answers({ press(QMessageBox::Yes), chooseFile(copy), cancelDialog() });
        form->Toolbar1_ButtonClick(1);
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        QCOMPARE(readFile(copy), QByteArray("!<b>first</b>"));
        QCOMPARE(whileSaving, std::optional(Qt::WaitCursor));
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(first));

        // insert() leaves the caret where it was, at the start, so the question mark lands in
        // front of the exclamation mark.
        form->RichTextBox1->insert(u"?"_qs);
        ModalAnswers none({});
        form->Save();
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(readFile(first), QByteArray("?!<b>first</b>"));
        QCOMPARE(form->RichTextChgFlg(), true);
    }

    // A tmpfs of 64 KiB, filled: the save and the settings write both fail.
    // Qt's QSaveFile alone would put empty files in place of small ones.
    void aSaveOntoAFullDiskKeepsTheOldFileAndTheSettings_data()
    {
        // How much is typed: each character takes two bytes in code page 932, so 10 make 20 bytes
        // and 20000 make 40000. The second column is the number of bytes fill() is to leave free.
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("room");

        QTest::newRow("a few bytes, held in Qt's buffer") << 10 << 0;
        QTest::newRow("40 KB, written at once") << 20000 << 0;
        QTest::newRow("40 KB, of which a part fits") << 20000 << 8192;
    }
    void aSaveOntoAFullDiskKeepsTheOldFileAndTheSettings()
    {
        QFETCH(int, characters);
        QFETCH(int, room);
        // Declared first and so destroyed last: the window goes before the disk does, also when a
        // check returns early.
        const SmallDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (it needs root)");
        QVERIFY(QDir(disk.path()).mkdir(u"program"_qs));
        const QString settings = disk.path() + u"/program/zelk.ini"_qs;
        QVERIFY(writeFile(settings, kSettings));
        AppDir::setOverride(disk.path() + u"/program"_qs);
        const QString page = disk.path() + u"/page.html"_qs;
        const QByteArray old = Cp932::encode(u"<p>古い</p>\r\n"_qs);
        QVERIFY(writeFile(page, old));

        auto form = start();
        QVERIFY(form && open(*form, page));
        // Filled only now, as the settings and the page had to fit first.
        QVERIFY(disk.fill(room));
        form->RichTextBox1->insert(QString(characters, u'あ'));
        QString errorText;
        ModalAnswers answers({ noteMessage(errorText) });
        form->Save();
        QVERIFY(waitFor(answers));
        QCOMPARE(
            errorText,
            u"ｴﾗｰ番号  61RichTextBox でｴﾗｰが発生しました。\nディスクの空き容量が不足しています。 (%1)"_qs
                .arg(page));
        QCOMPARE(readFile(page), old);
        QCOMPARE(form->RichTextChgFlg(), false);

        // Closing without saving stores the font, which the full disk
        // refuses: said, and the window closes all the same.
        QVERIFY(disk.fill());
        RichTextFont font = form->RichTextBox1->Font();
        font.Size = 20;
        form->RichTextBox1->setFont(font);
        QString settingsText;
        ModalAnswers closing({ press(QMessageBox::No), noteMessage(settingsText) });
        QVERIFY(form->close());
        QVERIFY(closing.done());
        QCOMPARE(settingsText, kFullDiskSettings.arg(QDir::toNativeSeparators(settings)));
        QCOMPARE(readFile(settings), kSettings);
        // No half-written temporary file is left behind.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 (QStringList { u"filler"_qs, u"page.html"_qs }));
        QCOMPARE(QDir(disk.path() + u"/program"_qs).entryList(QDir::Files),
                 QStringList { u"zelk.ini"_qs });
        form.reset();
    }

    // OK in the settings dialog on a full disk: said once for the run, and
    // the colors and tags chosen hold until the program ends.
    void settingsTheDiskRefusesAreSaidOnceAndHoldForTheRun()
    {
        const SmallDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (it needs root)");
        QVERIFY(QDir(disk.path()).mkdir(u"program"_qs));
        const QString settings = disk.path() + u"/program/zelk.ini"_qs;
        QVERIFY(writeFile(settings, kSettings));
        AppDir::setOverride(disk.path() + u"/program"_qs);
        auto form = start();
        QVERIFY(form);
        form->RichTextBox1->setText(u"<a>[b]"_qs);
        QVERIFY(disk.fill());

        // Builds a step that fills in the dialog and presses OK. The tags are held by value, as
        // the step runs after this function has returned.
        const auto chooseInForm2 = [](const QString &tags) {
            return [tags](QWidget *modal) {
                auto *dialog = qobject_cast<Form2 *>(modal);
                QVERIFY2(dialog, "the settings dialog was expected");
                dialog->TextColor = 0x00FF00;
                dialog->Text1->setText(tags);
                // Clicked once this step has returned, so that the box the
                // click may open gets its own step.
                QTimer::singleShot(0, dialog->Command3, [button = dialog->Command3] {
                    QTest::mouseClick(button, Qt::LeftButton);
                });
            };
        };
        QString said;
        ModalAnswers first({ chooseInForm2(u"[]"_qs), noteMessage(said) });
        form->Toolbar1_ButtonClick(4);
        QVERIFY2(waitFor(first), qPrintable(first.seen.join(u',')));
        QCOMPARE(said, kFullDiskSettings.arg(QDir::toNativeSeparators(settings)));
        QCOMPARE(form->TextColor, Color(0x00FF00));
        QCOMPARE(form->TextTag, u"[]"_qs);
        // The square brackets at index 3 and 5 have the chosen color; the angle brackets at 0 and
        // 2 are not among the tags and do not.
        QCOMPARE(colorPattern(*form->RichTextBox1, 0x00FF00, 0xFF0000), u"...T.T"_qs);

        // The next opening shows the choice; its failed OK is not said again.
        QString shownTags;
        ModalAnswers second({ [&](QWidget *modal) {
            auto *dialog = qobject_cast<Form2 *>(modal);
            QVERIFY2(dialog, "the settings dialog was expected");
            shownTags = dialog->Text1->text();
            QCOMPARE(dialog->TextColor, Color(0x00FF00));
            chooseInForm2(u"<>"_qs)(modal);
        } });
        form->Toolbar1_ButtonClick(4);
        QVERIFY(waitFor(second));
        // A message about the failed write would open after the dialog is done, so it gets 100 ms
        // to appear before the list is compared.
        QTest::qWait(100);
        QCOMPARE(second.seen, QStringList { u"Form2"_qs });
        QCOMPARE(shownTags, u"[]"_qs);
        QCOMPARE(form->TextTag, u"<>"_qs);

        // Nor is the font's at closing, and the window closes.
        ModalAnswers closing({ press(QMessageBox::No) });
        QVERIFY(form->close());
        QCOMPARE(closing.seen, QStringList { u"QMessageBox"_qs });
        QCOMPARE(readFile(settings), kSettings);
        form.reset();
    }

    void aSaveIntoAReadOnlyFolderKeepsTheOldFile()
    {
        // Without a prepared folder the test makes one, and goes on in this process only when
        // bound() is true; otherwise AsNobody::run() is given the test's name and that folder.
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty()) {
            dir = m_documents->path() + u"/readonly"_qs;
            QVERIFY(QDir().mkdir(dir));
            QVERIFY(writeFile(dir + u"/page.html"_qs, "<p>old</p>"));
            // Anyone may write the file, nobody may add one beside it.
            QVERIFY(
                QFile::setPermissions(dir + u"/page.html"_qs, QFileDevice::Permissions(0x6666)));
            // 0x5555 leaves reading and entering the folder. It comes after the page is written,
            // as an ordinary user can add no file from here on.
            QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x5555)));
            if (!AsNobody::bound()) {
                QVERIFY(AsNobody::open(m_documents->path()));
                return AsNobody::run("aSaveIntoAReadOnlyFolderKeepsTheOldFile", dir);
            }
        }
        // A program folder apart from the read-only one, so that only the page's folder refuses a
        // new file. It replaces the folder made by init(), so the override is set again.
        m_programDir = std::make_unique<QTemporaryDir>();
        QVERIFY(writeFile(settingsFile(), kSettings));
        AppDir::setOverride(m_programDir->path());
        const QString page = dir + u"/page.html"_qs;
        auto form = start();
        QVERIFY(form && open(*form, page));
        form->RichTextBox1->insert(u"new "_qs);
        QString errorText;
        ModalAnswers answers({ noteMessage(errorText) });
        form->Save();
        QVERIFY(waitFor(answers));
        QCOMPARE(errorText,
                 u"ｴﾗｰ番号  70RichTextBox でｴﾗｰが発生しました。\n書き込みできません。 (%1)"_qs.arg(
                     page));
        // The page itself is writable, so writing straight into it would have worked and left
        // other bytes here.
        QCOMPARE(readFile(page), QByteArray("<p>old</p>"));
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList { u"page.html"_qs });
        QCOMPARE(form->RichTextChgFlg(), false);
    }
};

QTEST_MAIN(TestDocumentFaults)
#include "tst_documentfaults.moc"
