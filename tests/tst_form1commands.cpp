/*
 * Runs the main window's commands from start to end: open, save, font, settings, help, page
 * navigation and closing, with scripted answers to the dialogs they bring up. A ModalAnswers with
 * one step per expected dialog is created before the command, since the dialog waits for an answer
 * once it is open; waitFor() or done() then tells whether the steps were used. The results are
 * read from the editor, the preview's address, the clipboard and the files on disk. Each test gets
 * fresh directories from init(). RichTextChgFlg() is true while there is nothing to save and false
 * after a change.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "ClipboardContent.h"
#include "Cp932.h"
#include "Document.h"
#include "EditorColors.h"
#include "Form1.h"
#include "Form2.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <optional>

using namespace WindowSteps;

namespace {

using TestSettings::kTag;
using TestSettings::kText;

// Tests that need other settings copy this and call replace() on single entries. replace() does
// nothing when its search text is absent, so entries such as FontSize=10.5 and
// TmpFileName=scratch.tmp have to stay spelled as the tests have them.
const QByteArray kSettings = TestSettings::whole();

} // namespace

class TestForm1Commands : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Held by pointer so that init() can put in new ones, which deletes the former directory with
    // its contents. Documents are kept apart from the program directory because some tests count
    // the files in the latter.
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_documents;

    QString programFile(const QString &name) const { return m_programDir->filePath(name); }
    QString document(const QString &name) const { return m_documents->filePath(name); }

    // The window a person works in is the active one again once a dialog
    // has closed, as a window manager makes it; the offscreen platform
    // leaves none active.
    static bool activate(Form1 &form)
    {
        form.activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; });
    }

    // Closes the window as its close box does; true when it closed.
    static bool closeWindow(Form1 &form)
    {
        // close() asks its questions before it returns, so the answers have to be lined up before
        // this is called. A window that refused to close is still visible.
        form.close();
        return !form.isVisible();
    }

    // One letter per place in the text: T for the tag color, a dot for the text color and a
    // question mark for another color.
    static QString colors(const Form1 &form)
    {
        return colorPattern(*form.RichTextBox1, kText, kTag);
    }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_documents->isValid());
        // These three files are what the program directory starts with; the tests that count its
        // files rely on that number.
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs), kSettings));
        QVERIFY(writeFile(programFile(u"index.html"_qs), "<html><body>start</body></html>"));
        QVERIFY(writeFile(programFile(u"zelk.hlp"_qs), "<html><body><h1>help</h1></body></html>"));
        AppDir::setOverride(m_programDir->path());
    }

    // QTest calls this after a failed test as well, so the next one does not inherit a path to
    // this test's directory.
    void cleanup() { AppDir::setOverride({}); }

    void closingWithoutChangesAsksNothing()
    {
        auto form = start();
        QVERIFY(form);
        // A script without steps is there for its record: seen stays empty as long as no dialog
        // comes up.
        ModalAnswers answers({});
        QVERIFY(closeWindow(*form));
        QCOMPARE(answers.seen, QStringList());

        // Nor after a save.
        form = start();
        typeInto(*form, u"<p>"_qs);
        ModalAnswers save({ typeFileName(document(u"a.html"_qs)) });
        form->Toolbar1_ButtonClick(2);
        QVERIFY(waitFor(save));
        // True again after the save, which is why the close below has nothing to ask.
        QCOMPARE(form->RichTextChgFlg(), true);
        ModalAnswers none({});
        QVERIFY(closeWindow(*form));
        QCOMPARE(none.seen, QStringList());
    }

    void closingWithChangesAsks_data()
    {
        QTest::addColumn<QList<ModalAnswers::Step>>("steps");
        QTest::addColumn<bool>("closes");

        QTest::newRow("cancel") << QList { press(QMessageBox::Cancel) } << false;
        QTest::newRow("the box's close button") << QList { closeBox() } << false;
        // Giving up the save dialog gives up the closing too, so the window stays although the
        // answer was Yes.
        QTest::newRow("yes, then the save dialog cancelled")
            << QList { press(QMessageBox::Yes), cancelDialog() } << false;
        QTest::newRow("no") << QList { press(QMessageBox::No) } << true;
    }
    void closingWithChangesAsks()
    {
        QFETCH(QList<ModalAnswers::Step>, steps);
        QFETCH(bool, closes);
        const QByteArray settingsBefore = readFile(programFile(u"zelk.ini"_qs));
        auto form = start();
        typeInto(*form, u"x"_qs);
        QCOMPARE(form->RichTextChgFlg(), false);

        QString text, title;
        bool hasQuestionIcon = false;
        // The first step of each row answers the question box. It is wrapped so that the text,
        // title and icon are read while the box is still open, and the row's own answer is given
        // last.
        const ModalAnswers::Step answer = steps.takeFirst();
        steps.prepend([&, answer](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            QVERIFY(question);
            text = question->text();
            title = question->windowTitle();
            hasQuestionIcon = question->icon() == QMessageBox::Question;
            answer(modal);
        });
        ModalAnswers answers(steps);
        QCOMPARE(closeWindow(*form), closes);
        QVERIFY(answers.done());
        QCOMPARE(text, u"内容がが変更されています、保存しますか"_qs);
        QCOMPARE(title, u"Vombrel"_qs);
        QVERIFY(hasQuestionIcon);

        // The window object outlives its closing, so the text can be read in both cases, and
        // neither outcome alters it.
        QCOMPARE(form->RichTextBox1->Text(), u"x"_qs);
        if (closes) {
            // No still stores the font.
            QVERIFY(readFile(programFile(u"zelk.ini"_qs)).contains("FontSize=10.5\r\n"));
        } else {
            QCOMPARE(form->RichTextChgFlg(), false);
            // A closing that was given up must not have stored anything, so the file is compared
            // byte for byte.
            QCOMPARE(readFile(programFile(u"zelk.ini"_qs)), settingsBefore);
        }
    }

    void closingStoresTheFontAndTheOpenedFileName()
    {
        const QString page = document(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>x</p>"));
        auto form = start();
        // The file is opened through the dialog because the stored name is the one that was chosen
        // there.
        ModalAnswers open({ typeFileName(page) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(open));
        RichTextFont font = form->RichTextBox1->Font();
        // A size with a fraction, to show that it reaches the file unrounded.
        font.Size = 11.25;
        font.Bold = true;
        form->RichTextBox1->setFont(font);

        // No answers are lined up here: neither opening the file nor setFont() may leave the
        // document marked as changed, or a question would stop the close.
        QVERIFY(closeWindow(*form));
        const QByteArray ini = readFile(programFile(u"zelk.ini"_qs));
        // The keys are matched as one block, so their order and the CR LF endings are checked
        // along with the values.
        QVERIFY(
            ini.contains("FontName=IPAGothic\r\nFontSize=11.25\r\nFontBold=True\r\n"
                         "FontItalic=False\r\nFontStrikethru=False\r\nFontUnderline=False\r\n"));
        QVERIFY(ini.contains(
            "[DataFile]\r\nFilename=" + Cp932::encode(QDir::toNativeSeparators(page)) + "\r\n"));
        // Colors, tags, filter and scratch name are not written.
        QVERIFY(
            ini.contains("[TextColor]\r\ntxt=128\r\nTag=16711680\r\nTags=<>/=\r\nBack=16777215\r\n"
                         "[Sys]\r\nFilter=HTML|*.htm;*.html|"));
    }

    void anEmptyOpenDialogNameLeavesTheStoredOneAlone()
    {
        // The three spaces read as an empty name. Closing must then leave the line as it stands,
        // spaces included, and not write an empty value over it.
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs),
                          "[DataFile]\r\nFilename=   \r\n[Other]\r\nkeep=1\r\n"));
        auto form = start();
        QCOMPARE(form->CommonDialog1.FileName, QString());
        QVERIFY(closeWindow(*form));
        // startsWith() leaves room for what closing adds after these lines, such as the font.
        QVERIFY(readFile(programFile(u"zelk.ini"_qs))
                    .startsWith("[DataFile]\r\nFilename=   \r\n[Other]\r\nkeep=1\r\n"));
    }

    void aFailedSaveAtClosingKeepsTheWindowAndTheText()
    {
        const QByteArray settingsBefore = readFile(programFile(u"zelk.ini"_qs));
        auto form = start();
        typeInto(*form, u"<p>keep me</p>"_qs);
        QString errorTitle;
        // Three dialogs in a row: the question, the save dialog, and an error box because the
        // chosen folder does not exist.
        ModalAnswers answers({ press(QMessageBox::Yes),
                               chooseFile(document(u"no such folder/a.html"_qs)),
                               [&](QWidget *modal) {
                                   errorTitle = modal->windowTitle();
                                   modal->close();
                               } });
        QVERIFY(!closeWindow(*form));
        QVERIFY(answers.done());
        QCOMPARE(errorTitle, u"ｴﾗｰ"_qs);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>keep me</p>"_qs);
        // Still marked as changed, so a later attempt to close asks again.
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
        QCOMPARE(readFile(programFile(u"zelk.ini"_qs)), settingsBefore);
    }

    void openShowsPathPreviewAndColoredText()
    {
        const QString page = document(u"ページ.html"_qs);
        QVERIFY(writeFile(page, Cp932::encode(u"<p a=\"b\">日本</p>\r\n"_qs)));
        auto form = start();
        QString shownName;
        QStringList shownFilters;
        bool hidesPatterns = false;
        const ModalAnswers::Step note = noteFileDialog(shownName, shownFilters, typeFileName(page));
        // Reads the dialog's option first and then hands over to note, which records the name and
        // filters and types the file name. The last step closes the dialog, so the reading has to
        // come before it.
        ModalAnswers answers({ [&](QWidget *modal) {
            hidesPatterns = qobject_cast<QFileDialog *>(modal)->testOption(
                QFileDialog::HideNameFilterDetails);
            note(modal);
        } });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(answers));

        QCOMPARE(shownFilters, (QStringList { u"HTML (*.htm *.html)"_qs, u"すべて (*.*)"_qs }));
        QVERIFY(hidesPatterns);
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(page));
        QCOMPARE(form->windowTitle(), QDir::toNativeSeparators(page));
        QCOMPARE(form->RichTextBox1->Text(), u"<p a=\"b\">日本</p>\r\n"_qs);
        // CR LF is one place.
        QCOMPARE(colors(*form), u"T...T...T..TT.T."_qs);
        QCOMPARE(form->RichTextChgFlg(), true);
        QVERIFY(form->RichTextBox1->isVisible());
        QCOMPARE(form->focusWidget(), form->RichTextBox1);
        // The page loads in the background, hence the waiting. Comparing URLs keeps the
        // percent-encoding of the Japanese file name out of the test.
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()), QUrl::fromLocalFile(page),
                                  kTimeout);

        // The next open starts at the last chosen name.
        ModalAnswers again({ noteFileDialog(shownName, shownFilters, cancelDialog()) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(again));
        // The dialog offers the name without its folder.
        QCOMPARE(shownName, QFileInfo(page).fileName());
    }

    void theBusyCursorShowsWhileTheTextIsReplaced()
    {
        const QString page = document(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>x</p>"));
        auto form = start();
        std::optional<Qt::CursorShape> during;
        // Change is emitted while the new text goes in, which makes it a point from which the
        // cursor can be seen at work. The optional stays empty when no override cursor was set, so
        // that is not mistaken for some shape.
        connect(form->RichTextBox1, &RichTextBox::Change, this, [&] {
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                during = cursor->shape();
        });
        ModalAnswers open({ typeFileName(page) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(open));
        QCOMPARE(during, std::optional(Qt::WaitCursor));
        // The override has to be taken off again, or the busy cursor would stay over the whole
        // application.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void openWithNoThenCancelKeepsTheTextAsLetGo()
    {
        auto form = start();
        typeInto(*form, u"old"_qs);
        ModalAnswers answers({ press(QMessageBox::No), cancelDialog() });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(answers));
        QCOMPARE(form->RichTextBox1->Text(), u"old"_qs);
        // No already lets the changes go at the question, before the file dialog appears.
        // Cancelling that dialog keeps the text on screen but does not mark it as changed again.
        QCOMPARE(form->RichTextChgFlg(), true);
        QVERIFY(form->RichTextBox1->isVisible());

        // Cancel at the question does nothing at all.
        typeInto(*form, u"er"_qs);
        ModalAnswers cancel({ press(QMessageBox::Cancel) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(cancel));
        // Just the question was seen: after Cancel the file dialog does not open.
        QCOMPARE(cancel.seen, QStringList { u"QMessageBox"_qs });
        QCOMPARE(form->RichTextChgFlg(), false);
    }

    void aFailedOpenKeepsTheOldDocument()
    {
        const QString first = document(u"first.html"_qs);
        QVERIFY(writeFile(first, "<b>first</b>"));
        auto form = start();
        ModalAnswers open({ typeFileName(first) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(open));
        // The typed character goes in at the start of the text and marks it as changed, so the
        // next open begins with the question.
        typeInto(*form, u"!"_qs);

        // The file goes away between the dialog and the load.
        const QString gone = document(u"gone.html"_qs);
        QVERIFY(writeFile(gone, "gone"));
        const ModalAnswers::Step chooseThenRemove = [&](QWidget *modal) {
            // fileSelected comes once the dialog has accepted the name, so the file still exists
            // when the dialog checks it and is gone when the window loads it.
            connect(qobject_cast<QFileDialog *>(modal), &QFileDialog::fileSelected, this,
                    [gone] { QFile::remove(gone); });
            typeFileName(gone)(modal);
        };
        QString errorText;
        ModalAnswers answers({ press(QMessageBox::No), chooseThenRemove, [&](QWidget *modal) {
                                  errorText = qobject_cast<QMessageBox *>(modal)->text();
                                  modal->close();
                              } });
        form->Toolbar1_ButtonClick(1);
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  53"_qs), qPrintable(errorText));
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(first));
        QCOMPARE(form->RichTextBox1->Text(), u"!<b>first</b>"_qs);
        // Unlike the cancelled dialog, where No leaves the text counted as let go, a failed load
        // gives the old document back as changed.
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(first), kTimeout);
    }

    void saveAsWritesTheTextAndShowsTheFile()
    {
        auto form = start();
        typeInto(*form, u"<p>新しい</p>"_qs);
        const QString target = document(u"new.html"_qs);
        // Starts with a value the dialog would not show, so the empty name compared below must
        // really have come from the dialog.
        QString shownName = u"unset"_qs;
        QStringList shownFilters;
        ModalAnswers answers({ noteFileDialog(shownName, shownFilters, typeFileName(target)) });
        form->Toolbar1_ButtonClick(2);
        QVERIFY(waitFor(answers));

        QCOMPARE(shownName, QString());
        QCOMPARE(shownFilters.size(), 2);
        // The text declares no charset, so it is written in code page 932.
        QCOMPARE(readFile(target), Cp932::encode(u"<p>新しい</p>"_qs));
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(target));
        QCOMPARE(form->RichTextChgFlg(), true);
        QCOMPARE(form->focusWidget(), form->RichTextBox1);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(target), kTimeout);
    }

    void ctrlSWritesToTheDocumentsPathWithoutADialog()
    {
        const QString page = document(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>a</p>\r\n"));
        auto form = start();
        ModalAnswers open({ typeFileName(page) });
        QTest::keyClick(form->RichTextBox1, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(waitFor(open));
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(page));

        // The file dialog took the activation with it, and the Ctrl+S shortcut needs the window to
        // be active again.
        QVERIFY(activate(*form));
        // Moves the caret behind the final line break, so the typed b starts a line of its own.
        form->RichTextBox1->setSelStart(form->RichTextBox1->TextLength());
        typeInto(*form, u"b"_qs);
        QTest::keyClick(form->RichTextBox1, Qt::Key_Return);
        QCOMPARE(form->RichTextChgFlg(), false);
        ModalAnswers none({});
        // Saving to a known path needs no dialog and is finished when the key press returns, so
        // the file is read without waiting.
        QTest::keyClick(form->RichTextBox1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(none.seen, QStringList());
        // The file keeps its line ending for the typed line too.
        QCOMPARE(readFile(page), QByteArray("<p>a</p>\r\nb\r\n"));
        QCOMPARE(form->RichTextChgFlg(), true);

        // Without a path Ctrl+S is save as; Ctrl+Shift+S always is.
        form = start();
        typeInto(*form, u"c"_qs);
        ModalAnswers saveAs({ typeFileName(document(u"c.html"_qs)) });
        QTest::keyClick(form->RichTextBox1, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(waitFor(saveAs));
        QCOMPARE(readFile(document(u"c.html"_qs)), QByteArray("c"));
        QVERIFY(activate(*form));
        ModalAnswers saveAsAgain({ typeFileName(document(u"d.html"_qs)) });
        // The document now has the path c.html, yet this combination still asks for a name and
        // writes the same text to d.html.
        QTest::keyClick(form->RichTextBox1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor(saveAsAgain));
        QCOMPARE(readFile(document(u"d.html"_qs)), QByteArray("c"));
    }

    void aNewPageIsSavedInTheCharsetItDeclares_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        const QString utf8Page = u"<meta charset=\"utf-8\"><p>日本</p>"_qs;
        QTest::newRow("utf-8") << utf8Page << utf8Page.toUtf8();
        // Upper-case tag, the older form of the declaration, and an é that code page 932 cannot
        // hold: a declaration that went unnoticed would make this save fail.
        const QString httpEquiv
            = u"<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">é"_qs;
        QTest::newRow("http-equiv form") << httpEquiv << httpEquiv.toUtf8();
        const QString sjisPage = u"<meta charset=\"Shift_JIS\"><p>日本</p>"_qs;
        QTest::newRow("Shift_JIS") << sjisPage << Cp932::encode(sjisPage);
        // Without a declaration the page falls back to code page 932.
        QTest::newRow("nothing declared") << u"<p>日本</p>"_qs << Cp932::encode(u"<p>日本</p>"_qs);
    }
    void aNewPageIsSavedInTheCharsetItDeclares()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        auto form = start();
        form->RichTextBox1->setText(text);
        const QString target = document(u"page.html"_qs);
        ModalAnswers answers({ typeFileName(target) });
        form->Toolbar1_ButtonClick(2);
        QVERIFY(waitFor(answers));
        QCOMPARE(readFile(target), bytes);
    }

    void aCharacterTheEncodingCannotHoldRefusesTheSave()
    {
        auto form = start();
        // The é stands on the second line, so the message has to name both the character and the
        // number 2.
        form->RichTextBox1->setText(u"<p>a</p>\n<p>é</p>"_qs);
        const QString target = document(u"page.html"_qs);
        QString errorText;
        ModalAnswers answers({ typeFileName(target), [&](QWidget *modal) {
                                  errorText = qobject_cast<QMessageBox *>(modal)->text();
                                  modal->close();
                              } });
        form->Toolbar1_ButtonClick(2);
        QVERIFY(waitFor(answers));
        QVERIFY2(errorText.contains(u"é"_qs) && errorText.contains(u'2'), qPrintable(errorText));
        // The refusal comes before anything is written: not even an empty file is left, and the
        // document gets no path.
        QVERIFY(!QFile::exists(target));
        QCOMPARE(form->DocumentPath(), QString());
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
    }

    void fontCommandChangesTheFontAndMarksTheDocumentChanged()
    {
        auto form = start();
        typeInto(*form, u"<a>"_qs);
        // Gives the a a color that is neither text nor tag, shown as a question mark. It survives
        // as long as the text is not reloaded, so it tells whether a reload took place.
        form->RichTextBox1->setSelStart(1);
        form->RichTextBox1->setSelLength(1);
        form->RichTextBox1->setSelColor(0x00FF00);
        QVERIFY(writeFile(programFile(u"scratch.tmp"_qs), "someone else's"));

        // Cancel changes nothing.
        const RichTextFont before = form->RichTextBox1->Font();
        ModalAnswers cancel({ cancelDialog() });
        form->Toolbar1_ButtonClick(3);
        QVERIFY(waitFor(cancel));
        QCOMPARE(cancel.seen, QStringList { u"QFontDialog"_qs });
        QCOMPARE(form->RichTextBox1->Font().Size, before.Size);
        QCOMPARE(colors(*form), u"T?T"_qs);

        // Clears the mark left by the typing, so that a changed document afterwards is the font
        // command's doing.
        form->document().setModified(false);
        QString shownFamily;
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            QVERIFY(dialog);
            shownFamily = dialog->currentFont().family();
            QFont font = dialog->currentFont();
            font.setPointSizeF(14);
            dialog->setCurrentFont(font);
            dialog->accept();
        } });
        form->Toolbar1_ButtonClick(3);
        QVERIFY(waitFor(answers));
        QCOMPARE(shownFamily, before.Name);
        QCOMPARE(form->RichTextBox1->Font().Size, 14.0);
        QCOMPARE(form->RichTextBox1->Text(), u"<a>"_qs);
        // The reload dropped the earlier color run.
        QCOMPARE(colors(*form), u"T.T"_qs);
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
        // A file that was there under the scratch name is neither written nor removed.
        QCOMPARE(readFile(programFile(u"scratch.tmp"_qs)), QByteArray("someone else's"));
        // The three files from init() and the scratch.tmp written above make four, so no further
        // scratch file was left behind.
        QCOMPARE(QDir(m_programDir->path()).entryList(QDir::Files).size(), 4);
    }

    // The dialog opens on the family that really draws the editor's text and
    // on the size it offers nearest the stored one; OK without a change
    // keeps the stored font, halves included.
    void fontDialogOpensOnWhatTheEditorDrawsAndOkKeepsTheFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<int>("shownSize");

        // A family this machine lacks, drawn by its stand-in.
        QTest::newRow("ＭＳ ゴシック 10.5") << u"ＭＳ ゴシック"_qs << QByteArray("10.5") << 11;
        // The dialog shows 10 here, but OK without a change has to keep 9.75 and store it again on
        // closing.
        QTest::newRow("IPAGothic 9.75") << u"IPAGothic"_qs << QByteArray("9.75") << 10;
        QTest::newRow("IPAGothic 12") << u"IPAGothic"_qs << QByteArray("12") << 12;
    }
    void fontDialogOpensOnWhatTheEditorDrawsAndOkKeepsTheFont()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, size);
        QFETCH(int, shownSize);
        QByteArray settings = kSettings;
        // The settings file is in code page 932, so the family name has to be encoded before it is
        // put in.
        settings.replace("FontName=IPAGothic", "FontName=" + Cp932::encode(name));
        settings.replace("FontSize=10.5", "FontSize=" + size);
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs), settings));
        auto form = start();
        // QFontInfo tells the family Qt really uses, which differs from the name asked for when
        // that family is not installed.
        const QString drawn = QFontInfo(QFont(name)).family();
        QVERIFY2(QFontDatabase::families().contains(drawn), qPrintable(drawn));

        QFont shown;
        QString listed;
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFontDialog *>(modal);
            QVERIFY2(dialog, "the font dialog was expected");
            shown = dialog->currentFont();
            // The family list's own choice, as the user sees it.
            if (auto *list = dialog->findChild<QListView *>();
                list && list->currentIndex().isValid())
                listed = list->currentIndex().data().toString();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        } });
        form->Toolbar1_ButtonClick(3);
        QVERIFY(waitFor(answers));
        QCOMPARE(shown.family(), drawn);
        QCOMPARE(listed, drawn);
        QCOMPARE(shown.pointSize(), shownSize);
        QCOMPARE(form->RichTextBox1->Font().Name, name);
        QCOMPARE(form->RichTextBox1->Font().Size, size.toDouble());

        // The font command marked the document as changed. Clearing that lets the window close
        // without a question, and closing is what writes the font to the file.
        form->document().setModified(false);
        QVERIFY(form->close());
        QVERIFY(readFile(programFile(u"zelk.ini"_qs))
                    .contains("FontName=" + Cp932::encode(name) + "\r\nFontSize=" + size + "\r\n"));
    }

    void theScratchFileTakesTheNamePartOnlyAndKeepsTheDocumentsEncoding_data()
    {
        QTest::addColumn<QByteArray>("scratchSetting");
        // Both kinds of separator have to be recognized as a folder part, and the last row names a
        // file the program itself needs.
        QTest::newRow("a folder part") << QByteArray("..\\elsewhere\\s.tmp");
        QTest::newRow("a slash folder part") << QByteArray("../elsewhere/s.tmp");
        QTest::newRow("the settings file's own name") << QByteArray("zelk.ini");
    }
    void theScratchFileTakesTheNamePartOnlyAndKeepsTheDocumentsEncoding()
    {
        QFETCH(QByteArray, scratchSetting);
        QByteArray settings = kSettings;
        settings.replace("TmpFileName=scratch.tmp", "TmpFileName=" + scratchSetting);
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs), settings));
        const QString page = document(u"utf8.html"_qs);
        // A byte order mark, an emoji and an é, and a bare LF: a scratch file in code page 932 or
        // with converted line ends would lose some of these.
        const QByteArray bytes = "\xEF\xBB\xBF<p>\xF0\x9F\x98\x80 \xC3\xA9</p>\n";
        QVERIFY(writeFile(page, bytes));

        auto form = start();
        ModalAnswers open({ typeFileName(page) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(open));
        // Accepting without a change is enough to send the text through the scratch file.
        ModalAnswers font({ [](QWidget *modal) {
            qobject_cast<QFontDialog *>(modal)->accept();
        } });
        form->Toolbar1_ButtonClick(3);
        QVERIFY(waitFor(font));
        QCOMPARE(form->RichTextBox1->Text(), u"<p>😀 é</p>\n"_qs);

        // Unchanged to the byte, also in the row where the scratch name is that of this very file.
        QCOMPARE(readFile(programFile(u"zelk.ini"_qs)), settings);
        // The three files from init() and nothing else: the scratch file was removed after use.
        QCOMPARE(QDir(m_programDir->path()).entryList(QDir::Files).size(), 3);
        QVERIFY(!QFileInfo::exists(m_programDir->filePath(u"../elsewhere"_qs)));

        // Saves over the opened file; the exact bytes come back only if encoding, byte order mark
        // and line end were remembered across the reload.
        QTest::keyClick(form->RichTextBox1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readFile(page), bytes);
    }

    void settingsClosedByCancelStillReloadsReconvertsAndRecolors()
    {
        auto form = start();
        typeInto(*form, u"<a>"_qs);
        // The clipboard holds a text together with RTF that does not belong to it, so a fresh
        // conversion can be told from what was there.
        putTextAndRtf(u"<b>"_qs, "old rtf");
        // The file changes behind the window, as another program would.
        QByteArray settings = kSettings;
        // Makes the letter a the only tag character and 65280 its color. For the text <a> this
        // gives the pattern dot, T, dot.
        settings.replace("Tag=16711680", "Tag=65280").replace("Tags=<>/=", "Tags=a");
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs), settings));
        QString caption;
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *dialog = qobject_cast<Form2 *>(modal);
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            // Command4 leaves the dialog without storing. The new values still arrive, because the
            // window reads the settings file again in either case.
            QTest::mouseClick(dialog->Command4, Qt::LeftButton);
        } });
        form->Toolbar1_ButtonClick(4);
        QVERIFY(waitFor(answers));

        QCOMPARE(caption, u"zelk 設定"_qs);
        QCOMPARE(form->TextTagColor, Color(65280));
        QCOMPARE(form->TextTag, u"a"_qs);
        QCOMPARE(colorPattern(*form->RichTextBox1, kText, 65280), u".T."_qs);
        // The plain text stays while the RTF is made anew from it. The color 65280 is 0x00FF00, so
        // it appears there as green 255.
        QCOMPARE(readClipboard().text, u"<b>"_qs);
        QVERIFY(readClipboard().rtf.startsWith(R"({\rtf1)"));
        QVERIFY(readClipboard().rtf.contains(R"(\red0\green255\blue0)"));
        // Recoloring is no change.
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
    }

    void settingsOkStoresWhatTheDialogShows()
    {
        auto form = start();
        ModalAnswers answers({ [](QWidget *modal) {
            auto *dialog = qobject_cast<Form2 *>(modal);
            QVERIFY(dialog);
            // The outer spaces are trimmed, both in the value the window uses and in the one
            // written to the file.
            dialog->Text1->setText(u"  <>&  "_qs);
            QTest::mouseClick(dialog->Command3, Qt::LeftButton);
        } });
        form->Toolbar1_ButtonClick(4);
        QVERIFY(waitFor(answers));
        QCOMPARE(form->TextTag, u"<>&"_qs);
        QVERIFY(readFile(programFile(u"zelk.ini"_qs)).contains("Tags=<>&\r\n"));
    }

    void helpShowsTheContentsInAWindowThatGoesWithTheMainWindow()
    {
        auto form = start();
        QTest::keyClick(form->RichTextBox1, Qt::Key_F1);
        QTextBrowser *help = nullptr;
        // The condition assigns as it tests, so the retries end once the browser exists and help
        // then points to it. Being a child of the main window, it is destroyed with it.
        QTRY_VERIFY(help = form->findChild<QTextBrowser *>());
        QVERIFY(help->isWindow());
        QVERIFY(help->isVisible());
        QVERIFY(help->toPlainText().contains(u"help"_qs));

        // The program's own event loop ends when the main window closes.
        QTimer::singleShot(0, form.get(), [&] { form->close(); });
        // If the loop does not end by itself, this ends it with code 1, so the comparison fails
        // instead of the test hanging.
        QTimer::singleShot(kTimeout, qApp, [] { QCoreApplication::exit(1); });
        // Qt leaves the loop when the last window has closed, so an exit code of 0 shows that the
        // help window did not stay open behind the main one.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }

    void aMissingHelpFileIsReported()
    {
        QVERIFY(QFile::remove(programFile(u"zelk.hlp"_qs)));
        auto form = start();
        QString errorText;
        ModalAnswers answers({ [&](QWidget *modal) {
            errorText = qobject_cast<QMessageBox *>(modal)->text();
            modal->close();
        } });
        form->Toolbar1_ButtonClick(5);
        QVERIFY(waitFor(answers));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  53"_qs), qPrintable(errorText));
        QVERIFY(errorText.contains(u"zelk.hlp"_qs));
    }

    void editingTheDisplayedPageLoadsItIntoTheEditor()
    {
        // The space in the folder name appears as %20 in the preview's address and has to be
        // turned back for the path.
        const QString page = document(u"my pages/b.html"_qs);
        QVERIFY(QDir().mkpath(QFileInfo(page).path()));
        QVERIFY(writeFile(page, "<i>shown</i>"));
        auto form = start();
        QSignalSpy loaded(form->WebBrowser1, &QWebEngineView::loadFinished);
        form->WebBrowser1->Navigate(page);
        QTRY_VERIFY_WITH_TIMEOUT(form->WebBrowser1->LocationURL().contains(u"my%20pages"_qs),
                                 kTimeout);
        // Marks the editor's text as changed, so that Command4 has to ask before it replaces it.
        typeInto(*form, u"x"_qs);

        // Cancel at the question leaves everything as it was.
        ModalAnswers cancel({ press(QMessageBox::Cancel) });
        form->Command4_Click();
        QVERIFY(waitFor(cancel));
        QCOMPARE(form->RichTextBox1->Text(), u"x"_qs);
        QCOMPARE(form->DocumentPath(), QString());

        ModalAnswers discard({ press(QMessageBox::No) });
        form->Command4_Click();
        QVERIFY(waitFor(discard));
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(page));
        QCOMPARE(form->RichTextBox1->Text(), u"<i>shown</i>"_qs);
        QCOMPARE(colors(*form), u"T.T.....TT.T"_qs);
        QCOMPARE(form->RichTextChgFlg(), true);
    }

    void aPageThatIsNoLocalFileIsRefusedBeforeTheQuestion()
    {
        auto form = start();
        // setHtml() takes the address as a base URL, so the preview reports a web address without
        // the network being used.
        form->WebBrowser1->setHtml(u"<p>not a file</p>"_qs, QUrl(u"https://example.org/"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->LocationURL(), u"https://example.org/"_qs,
                                  kTimeout);
        typeInto(*form, u"x"_qs);
        QString errorText;
        ModalAnswers answers({ [&](QWidget *modal) {
            errorText = qobject_cast<QMessageBox *>(modal)->text();
            modal->close();
        } });
        form->Command4_Click();
        QVERIFY(waitFor(answers));
        QVERIFY2(errorText.contains(u"https://example.org/"_qs), qPrintable(errorText));
        // One dialog, the error alone: the unsaved x did not lead to a question first, since the
        // page could not be edited anyway.
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(form->RichTextBox1->Text(), u"x"_qs);
        QCOMPARE(form->RichTextChgFlg(), false);
        QVERIFY(form->RichTextBox1->isVisible());
    }

    void showCurrentAndBackAndForward()
    {
        const QString first = document(u"first.html"_qs);
        const QString second = document(u"second.html"_qs);
        QVERIFY(writeFile(first, "<p>1</p>"));
        QVERIFY(writeFile(second, "<p>2</p>"));
        auto form = start();
        // Without a document the show-current button does nothing.
        QTRY_VERIFY_WITH_TIMEOUT(form->WebBrowser1->LocationURL().endsWith(u"index.html"_qs),
                                 kTimeout);
        QTest::mouseClick(form->Command2, Qt::LeftButton);
        // That nothing happens cannot be waited for, so the test gives a wrong navigation 200 ms
        // to show itself.
        QTest::qWait(200);
        QVERIFY(form->WebBrowser1->LocationURL().endsWith(u"index.html"_qs));

        ModalAnswers open({ typeFileName(first) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(open));
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(first), kTimeout);
        // Moves the preview away from the document without changing its path, so Command2 has
        // somewhere to return from.
        form->WebBrowser1->Navigate(second);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(second), kTimeout);
        QTest::mouseClick(form->Command2, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(first), kTimeout);
        // The history now reads start page, first, second, first. One step back is therefore the
        // second page, and Command3 goes forward to the first again.
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(second), kTimeout);
        QTest::mouseClick(form->Command3, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(first), kTimeout);
        // Past the end of the history nothing happens, and nothing is said.
        ModalAnswers none({});
        // The preview already stands at the newest entry, so there is no page to go forward to.
        QTest::mouseClick(form->Command3, Qt::LeftButton);
        QTest::qWait(200);
        QCOMPARE(none.seen, QStringList());
    }

    void keyboardFocusAndTabOrder()
    {
        auto form = start();
        QCOMPARE(form->focusWidget(), form->RichTextBox1);
        form->Command3->setFocus();
        // The chain runs Command3, Command2, Command1, Command4, which is not the order of the
        // numbers.
        QCOMPARE(form->Command3->nextInFocusChain(), form->Command2);
        QCOMPARE(form->Command2->nextInFocusChain(), form->Command1);
        QCOMPARE(form->Command1->nextInFocusChain(), form->Command4);

        // Ctrl+Shift+Z redoes, beside Ctrl+Y.
        typeInto(*form, u"ab"_qs);
        // A single undo takes away both typed letters, and the redo below brings both back.
        QTest::keyClick(form->RichTextBox1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->RichTextBox1->Text(), QString());
        QTest::keyClick(form->RichTextBox1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->RichTextBox1->Text(), u"ab"_qs);
        const QList<QAction *> toolbar = form->Toolbar1->actions();
        QCOMPARE(toolbar[0]->toolTip(), u"開く"_qs);
        QCOMPARE(toolbar[4]->toolTip(), u"ヘルプ"_qs);
    }

    void standardDialogsSpeakJapanese()
    {
        auto form = start();
        typeInto(*form, u"x"_qs);
        QStringList buttons;
        // Yes at the question leads to the save dialog, and rejecting that ends the command. The
        // captions of both are collected in one list, so the last one is the file dialog's cancel
        // button.
        ModalAnswers answers(
            { [&](QWidget *modal) {
                 for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                     buttons << b->text();
                 qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Yes)->click();
             },
              [&](QWidget *modal) {
                  auto *box = modal->findChild<QDialogButtonBox *>();
                  QVERIFY(box);
                  buttons << box->button(QDialogButtonBox::Cancel)->text();
                  qobject_cast<QDialog *>(modal)->reject();
              } });
        form->Toolbar1_ButtonClick(1);
        QVERIFY(waitFor(answers));
        QVERIFY2(buttons.contains(u"はい(&Y)"_qs), qPrintable(buttons.join(u',')));
        QVERIFY2(buttons.contains(u"いいえ(&N)"_qs), qPrintable(buttons.join(u',')));
        // startsWith() allows for a mnemonic behind the word.
        QVERIFY2(buttons.last().startsWith(u"キャンセル"_qs), qPrintable(buttons.join(u',')));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated .moc has to be included
// here for the slots to be found and linked.
QTEST_MAIN(TestForm1Commands)
#include "tst_form1commands.moc"
