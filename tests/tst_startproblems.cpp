/*
 * Starts the program's window against a throwaway program folder in which the settings, start page
 * or help file is missing, blocked or of the wrong kind, and checks what is told, which values are
 * used and what is left on disk. init() writes a good set of files and points AppDir at them; a
 * test then spoils one before it starts the window, because settings and start page are taken up
 * at the start. Message boxes are caught by ModalAnswers objects, which have to exist before the
 * step that opens the box. Two tests depend on file permissions and may hand themselves to
 * AsNobody.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "AsNobody.h"
#include "Browser.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "FileCheck.h"
#include "Form1.h"
#include "Form2.h"
#include "ProfileFile.h"
#include "RichTextBox.h"
#include "WindowSteps.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace WindowSteps;

namespace {

// The tags differ from kPreparedTags, so a window's TextTag tells whether this file or the
// prepared values were used. The font size of 10.5 is the same in both and tells nothing by
// itself.
const QByteArray kSettings("[RtxtCaption]\r\nFontName=IPAGothic\r\nFontSize=10.5\r\n"
                           "[TextColor]\r\ntxt=128\r\nTag=16711680\r\nTags=<>\r\n");
const QString kPreparedTags = u"<>/=\"'&;"_qs;

// Makes path what kind says: something other than a good file.
bool makeProblem(const QString &kind, const QString &path)
{
    // init() has already put a good file here, and neither mkdir nor link replaces an existing
    // name. For "missing" this removal is the whole job.
    QFile::remove(path);
    if (kind == u"missing")
        return true;
    if (kind == u"folder")
        return QDir().mkdir(path);
    // The target is not created, so the link exists but leads nowhere. A program that writes
    // through it would create the ".gone" file, which the settings test looks for afterwards.
    if (kind == u"dangling link")
        return QFile::link(path + u".gone"_qs, path);
    // The link names itself, so opening it fails in the system's link resolution, although the
    // directory entry is there.
    if (kind == u"looping link")
        return QFile::link(path, path);
    return makeSpecialFile(kind, path);
}

} // namespace

class TestStartProblems : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it constructs the application object, for setup that must come
    // that early. initTestCase() does the part that needs the application to exist.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Replaced by init(), so a test's folder stays on disk until the next test begins or the test
    // object goes.
    std::unique_ptr<QTemporaryDir> m_programDir;

    QString programFile(const QString &name) const { return m_programDir->filePath(name); }

    // Starts the window, answering the one message it may show at start.
    std::unique_ptr<Form1> startNoting(QStringList &messages)
    {
        // The one handler covers the first modal window. No message leaves the list empty, and one
        // leaves its text.
        ModalAnswers answers({ [&messages](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY2(box, "a message box was expected");
            messages << box->text();
            modal->close();
        } });
        auto form = start();
        // Whatever else would come up is closed and seen.
        QTest::qWait(200);
        // The first entry of seen belongs to the box whose text is already noted. Anything later
        // is appended, so an unexpected second box makes the list two long and fails the callers'
        // check for one message or none.
        messages << answers.seen.mid(1);
        return form;
    }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    // QTest runs this before each test and before each row of a data table, so a file spoiled for
    // one row is whole again for the next.
    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid());
        QVERIFY(writeFile(programFile(u"zelk.ini"_qs), kSettings));
        QVERIFY(writeFile(programFile(u"index.html"_qs),
                          "<html><head><title>start</title></head><body>start</body></html>"));
        QVERIFY(writeFile(programFile(u"zelk.hlp"_qs), "<html><body>help</body></html>"));
        AppDir::setOverride(m_programDir->path());
    }

    void cleanup() { AppDir::setOverride({}); }

    void aSettingsFileThatCannotBeReadIsToldOnceAndThePreparedValuesUsed_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("a folder") << u"folder"_qs;
        QTest::newRow("a dangling link") << u"dangling link"_qs;
        QTest::newRow("a looping link") << u"looping link"_qs;
        // This kind is not one for makeProblem(): the test writes the file itself.
        QTest::newRow("over 1 MiB") << u"huge"_qs;
        QTest::newRow("a named pipe") << u"named pipe"_qs;
        QTest::newRow("a link to /dev/zero") << u"/dev/zero"_qs;
        QTest::newRow("a socket") << u"socket"_qs;
    }
    void aSettingsFileThatCannotBeReadIsToldOnceAndThePreparedValuesUsed()
    {
        QFETCH(QString, kind);
        const QString settings = programFile(u"zelk.ini"_qs);
        QByteArray huge;
        if (kind == u"huge") {
            // Valid settings come first and the filler after them, so size is the one thing wrong.
            // The file is longer than kMaxSize by the length of kSettings, and its "<>" must not
            // turn up in TextTag.
            huge = kSettings + QByteArray(ProfileFile::kMaxSize, ';');
            QVERIFY(writeFile(settings, huge));
        } else {
            QVERIFY(makeProblem(kind, settings));
        }

        QStringList messages;
        auto form = startNoting(messages);
        QVERIFY(form);
        QCOMPARE(messages.size(), 1);
        // The problem is looked up after the start and before closing. For "missing" this works
        // because the file is first stored when the window closes.
        const QString what = kind == u"huge" ? u"大きすぎます"_qs
                                             : FileCheck::describe(FileCheck::problemOf(settings));
        QVERIFY2(messages[0].contains(what) && messages[0].contains(u"既定の設定で起動します"_qs),
                 qPrintable(messages[0]));
        QCOMPARE(form->TextTag, kPreparedTags);
        QCOMPARE(form->RichTextBox1->Font().Size, 10.5);

        // Told at the start, the file's failed write at closing is not told again.
        ModalAnswers closing({});
        // Closing is when the window stores its settings, so the checks of the file's content have
        // to follow it.
        QVERIFY(form->close());
        QCOMPARE(closing.seen, QStringList());
        // Only a missing file is made, by the settings the window stores.
        if (kind == u"missing")
            QVERIFY(readFile(settings).contains("FontSize=10.5\r\n"));
        else if (kind == u"huge")
            QCOMPARE(readFile(settings), huge);
        else
            QVERIFY(!QFileInfo(settings).isFile());
        // Opening a dangling link for writing would create its target, so this shows that nothing
        // was written through the link.
        QVERIFY(!QFile::exists(settings + u".gone"_qs));
    }

    void aLinkToTheSettingsIsFollowedAndStaysALink()
    {
        const QString target = programFile(u"real.ini"_qs);
        QVERIFY(QFile::rename(programFile(u"zelk.ini"_qs), target));
        // The relative target is resolved from the link's own folder, not from the current one.
        QVERIFY(QFile::link(u"real.ini"_qs, programFile(u"zelk.ini"_qs)));
        QStringList messages;
        auto form = startNoting(messages);
        QCOMPARE(messages, QStringList());
        QCOMPARE(form->TextTag, u"<>"_qs);
        RichTextFont font = form->RichTextBox1->Font();
        // A size other than the 10.5 in the file makes the stored value recognisable after
        // closing.
        font.Size = 14;
        form->RichTextBox1->setFont(font);
        QVERIFY(form->close());
        // Saving by renaming a new file over the old name would turn the link into a plain file.
        // This check and the next show together that the link survived and its target got the
        // change.
        QVERIFY(QFileInfo(programFile(u"zelk.ini"_qs)).isSymLink());
        QVERIFY(readFile(target).contains("FontSize=14\r\n"));
    }

    // nobody, with a program folder that is not writable and no home: the
    // prepared file is read as it is, and nothing is written.
    void settingsAreReadButNotKeptWithoutAPlaceToKeepThem()
    {
        // An empty name means that nothing has been prepared yet: the test prepares its own
        // folder, and goes on here if bound() holds or else passes its name and the folder to
        // run() and returns. With a folder already prepared, it goes straight to the checks.
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty()) {
            dir = m_programDir->path();
            // Read and execute for everyone, write for no one: files in the folder can be opened,
            // but none can be created or removed there.
            QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x5555)));
            if (!AsNobody::bound()) {
                QProcessEnvironment home;
                home.insert(u"HOME"_qs, u"/nonexistent"_qs);
                // This variable takes precedence over HOME for the configuration folder, so both
                // have to point nowhere.
                home.insert(u"XDG_CONFIG_HOME"_qs, u"/nonexistent/.config"_qs);
                AsNobody::run("settingsAreReadButNotKeptWithoutAPlaceToKeepThem", dir, home);
                // Gives the owner write access again, without which the temporary folder could not
                // be emptied and removed.
                QVERIFY(QFile::setPermissions(dir, QFileDevice::Permissions(0x7700)));
                return;
            }
        }
        AppDir::setOverride(dir);
        QStringList messages;
        auto form = startNoting(messages);
        QVERIFY(form);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(u"変更した設定は保存されません"_qs), qPrintable(messages[0]));
        // "<>" comes from the file, where the prepared values would give kPreparedTags, so the
        // file was read although it cannot be written.
        QCOMPARE(form->TextTag, u"<>"_qs);

        // Tags chosen in the settings dialog hold for the run, and what the
        // start told is not told again at OK nor at closing.
        ModalAnswers settings({ [](QWidget *modal) {
            auto *dialog = qobject_cast<Form2 *>(modal);
            QVERIFY2(dialog, "the settings dialog was expected");
            dialog->Text1->setText(u"[]"_qs);
            // The click waits for the next turn of the event loop, so this handler has returned
            // before the dialog closes. With the button as context, the timer is dropped if the
            // button goes first.
            QTimer::singleShot(0, dialog->Command3, [button = dialog->Command3] {
                QTest::mouseClick(button, Qt::LeftButton);
            });
        } });
        form->Toolbar1_ButtonClick(4);
        QVERIFY(waitFor(settings));
        // Leaves time for a further message to appear, which would then be listed in seen.
        QTest::qWait(100);
        QCOMPARE(settings.seen, QStringList { u"Form2"_qs });
        QCOMPARE(form->TextTag, u"[]"_qs);
        ModalAnswers closing({});
        QVERIFY(form->close());
        QCOMPARE(closing.seen, QStringList());
        QCOMPARE(readFile(dir + u"/zelk.ini"_qs), kSettings);
    }

    void anUnreadableSettingsFileIsTold()
    {
        QString dir = AsNobody::preparedDir();
        if (dir.isEmpty()) {
            dir = m_programDir->path();
            QVERIFY(AsNobody::open(dir));
            // Write permission alone: the file exists and can be found, but opening it for reading
            // is refused.
            QVERIFY(QFile::setPermissions(dir + u"/zelk.ini"_qs, QFileDevice::WriteOwner));
            if (!AsNobody::bound())
                return AsNobody::run("anUnreadableSettingsFileIsTold", dir);
        }
        AppDir::setOverride(dir);
        QStringList messages;
        auto form = startNoting(messages);
        QVERIFY(form);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(FileCheck::describe(FileCheck::Problem::Unreadable)),
                 qPrintable(messages[0]));
        QCOMPARE(form->TextTag, kPreparedTags);
    }

    void aStartPageThatCannotBeShownGivesAJapanesePageOfOurs_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("a folder") << u"folder"_qs;
        QTest::newRow("a dangling link") << u"dangling link"_qs;
        QTest::newRow("a looping link") << u"looping link"_qs;
        QTest::newRow("a named pipe") << u"named pipe"_qs;
        QTest::newRow("a link to /dev/zero") << u"/dev/zero"_qs;
    }
    void aStartPageThatCannotBeShownGivesAJapanesePageOfOurs()
    {
        QFETCH(QString, kind);
        QVERIFY(makeProblem(kind, programFile(u"index.html"_qs)));
        QStringList messages;
        auto form = startNoting(messages);
        QVERIFY(form);
        QCOMPARE(messages, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"スタート ページを表示できません"_qs,
                                  kTimeout);
        QString text;
        // The text arrives later through the callback, so the test has to wait until it is filled
        // in.
        form->WebBrowser1->page()->toPlainText([&text](const QString &shown) { text = shown; });
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), kTimeout);
        QVERIFY2(
            text.contains(FileCheck::describe(FileCheck::problemOf(programFile(u"index.html"_qs))))
                && text.contains(u"index.html"_qs),
            qPrintable(text));
    }

    void aHelpFileThatIsNoFileIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");

        QTest::newRow("a folder") << u"folder"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a dangling link") << u"dangling link"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a looping link") << u"looping link"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a named pipe") << u"named pipe"_qs << u"ｴﾗｰ番号  75"_qs;
        QTest::newRow("a link to /dev/zero") << u"/dev/zero"_qs << u"ｴﾗｰ番号  75"_qs;
    }
    void aHelpFileThatIsNoFileIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString help = programFile(u"zelk.hlp"_qs);
        QVERIFY(makeProblem(kind, help));
        auto form = start();
        QString text;
        // Set up before the button is pressed, as the message is modal and would otherwise wait
        // for an answer.
        ModalAnswers answers({ noteMessage(text) });
        form->Toolbar1_ButtonClick(5);
        QVERIFY(waitFor(answers));
        QVERIFY2(text.startsWith(error)
                     && text.contains(FileCheck::describe(FileCheck::problemOf(help))),
                 qPrintable(text));
    }

    void aFileOnTheCommandLineOpensAsTheOpenCommandWould()
    {
        QTemporaryDir documents;
        const QString page = documents.filePath(u"ページ.html"_qs);
        // Written in code page 932, so the comparison with the editor's text below also checks the
        // decoding.
        QVERIFY(writeFile(page, Cp932::encode(u"<p>日本</p>\r\n"_qs)));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(documents.path()));
        // Restores the folder even when a failed check returns early. Declared after documents, it
        // runs before that folder is deleted, so the process does not stay in a removed directory.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

        auto form = start();
        ModalAnswers none({});
        // A name relative to the folder the program started in.
        form->OpenAtStart(u"ページ.html"_qs);
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(page));
        QCOMPARE(form->RichTextBox1->Text(), u"<p>日本</p>\r\n"_qs);
        // One mark for each character, T in the tag color: "<", "p", ">" give "T.T", the two kanji
        // "..", "</p>" gives "T..T", and the line end a single ".". The slash counts as text
        // because the settings name just "<>" as tags.
        QCOMPARE(colorPattern(*form->RichTextBox1, 128, 16711680), u"T.T..T..T."_qs);
        QCOMPARE(form->RichTextChgFlg(), true);
        QCOMPARE(form->CommonDialog1.FileName, QDir::toNativeSeparators(page));
        // The browser loads the page in its own time, so its address is waited for, unlike the
        // editor's text.
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()), QUrl::fromLocalFile(page),
                                  kTimeout);

        // One that cannot be opened is reported, and the window stays empty.
        form = start();
        QString text;
        ModalAnswers answers({ noteMessage(text) });
        form->OpenAtStart(documents.filePath(u"gone.html"_qs));
        QVERIFY(waitFor(answers));
        QVERIFY2(text.startsWith(u"ｴﾗｰ番号  53"_qs), qPrintable(text));
        QCOMPARE(form->DocumentPath(), QString());
        QCOMPARE(form->RichTextBox1->Text(), QString());
    }

    void anExtremeWindowSizeLeavesTheWindowWorking()
    {
        auto form = start();
        QVERIFY(form);
        form->resize(32767, 32767);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(500);
        // The request for 32767 must have been cut to at most 8192 each way. The insertion that
        // follows shows that the editor still takes text at that size.
        QVERIFY(form->width() <= 8192 && form->height() <= 8192);
        form->RichTextBox1->insert(u"<p>"_qs);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>"_qs);
        form->resize(200, 100);
        QCOMPARE(form->RichTextBox1->isVisible(), true);
    }
};

QTEST_MAIN(TestStartProblems)
#include "tst_startproblems.moc"
