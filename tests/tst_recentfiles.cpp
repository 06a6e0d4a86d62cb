/*
 * Drives a whole Form1 window and checks the list of files opened or saved last, as the open
 * button's held-down menu and the editor's context menu show it. Documents go in through
 * OpenAtStart or a save, and the labels come back through entriesOf. Menus and dialogs come up
 * while the test is still inside the call that raised them, so WhenMenuShows and ModalAnswers must
 * be set up before that call. init() gives each test new folders, so no list passes from one test
 * to the next.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Document.h"
#include "Form1.h"
#include "ModalAnswers.h"
#include "RecentFiles.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <fcntl.h>
#include <unistd.h>

using namespace WindowSteps;

namespace {

// Compared with the action's whole text, so the mnemonic in brackets is part of the match.
const QString kRecent = u"最近使ったファイル(&M)"_qs;
const QString kClear = u"一覧を消去(&C)"_qs;

// A menu's entries as labels, " (off)" after a disabled one.
QStringList entriesOf(const QMenu &menu)
{
    QStringList entries;
    // Separators are left out because they carry no label to compare.
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator())
            entries << action->text() + (action->isEnabled() ? u""_qs : u" (off)"_qs);
    }
    return entries;
}

// While a pop-up menu comes up, calls use with it once.
class WhenMenuShows : public QObject
{
public:
    // Starts polling at once, so create it just before the step that raises the menu. The timer is
    // a member: when the object goes out of scope, a menu that comes up later is left alone.
    explicit WhenMenuShows(std::function<void(QMenu *)> use)
        : m_use(std::move(use))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                // Stopped before the callback, which may itself run an event loop; a further tick
                // there would call it a second time.
                m_poll.stop();
                m_use(menu);
            }
        });
        m_poll.start(5);
    }

private:
    std::function<void(QMenu *)> m_use;
    QTimer m_poll;
};

// The context menu's recent files; chooses the one labelled choose, if any.
QStringList recentInContextMenu(Form1 &form, const QString &choose = {})
{
    // Filled by the callback while sendEvent() below is still running, and thus complete when it
    // is returned.
    QStringList entries;
    const WhenMenuShows chooser([&](QMenu *menu) {
        QMenu *recent = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == kRecent)
                recent = action->menu();
        }
        // Closed before the check: a failing QVERIFY leaves just this lambda, and an open menu
        // would keep sendEvent() from returning.
        menu->close();
        QVERIFY(recent);
        // Read before anything is triggered, so the caller gets the list as it was before the
        // choice changed it.
        entries = entriesOf(*recent);
        for (QAction *action : recent->actions()) {
            if (action->text() == choose && action->isEnabled())
                action->trigger();
        }
    });
    QWidget *viewport = form.RichTextBox1->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(viewport, &event);
    return entries;
}

QToolButton *openButton(Form1 &form)
{
    // The open button belongs to the toolbar's first action. The result is null if that action's
    // widget is no QToolButton.
    return qobject_cast<QToolButton *>(
        form.Toolbar1->widgetForAction(form.Toolbar1->actions().at(0)));
}

QString label(const QString &path)
{
    // A menu takes a single & as a mnemonic mark, so a literal one is doubled: Q&A.html is
    // labelled Q&&A.html. The copy is needed because replace() changes the string in place.
    return QString(path).replace(u'&', u"&&"_qs);
}

} // namespace

// The files opened or saved last: on the open button held down and in the
// editor's context menu, through the same question as the open command.
class RecentFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_documents = std::make_unique<QTemporaryDir>();
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_documents->isValid() && m_config->isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), TestSettings::whole()));
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<html></html>"));
        AppDir::setOverride(m_programDir->path());
    }

    // Runs after a failed test too, so the override does not outlive the test that set it.
    void cleanup() { AppDir::setOverride({}); }

    // Held down, the button shows the menu; clicked, it still opens the
    // open dialog, and it has the size of the other buttons.
    void openButtonHeldDownShowsTheFilesOpenedAndSavedLast()
    {
        const QString a = document(u"a.html"_qs);
        const QString b = document(u"b.html"_qs);
        // Just a path: the file comes into being through the save below, which is how a saved file
        // gets into the list.
        const QString c = m_documents->filePath(u"c.html"_qs);
        auto form = start();
        QVERIFY(form);
        form->OpenAtStart(a);
        form->OpenAtStart(b);
        ModalAnswers saveAs({ typeFileName(c) });
        form->Toolbar1_ButtonClick(2);
        QVERIFY(waitFor(saveAs));
        // b is deleted after it was listed. It keeps its place in the menu but must be disabled.
        QVERIFY(QFile::remove(b));

        QToolButton *button = openButton(*form);
        QCOMPARE(button->size(),
                 form->Toolbar1->widgetForAction(form->Toolbar1->actions().at(1))->size());
        QStringList shown;
        {
            // With no answers prepared, seen stays empty unless holding or releasing the button
            // raises a dialog. The block ends its life before the next ModalAnswers is set up.
            ModalAnswers nothingOpens({});
            const WhenMenuShows note([&](QMenu *menu) {
                shown = entriesOf(*menu);
                menu->close();
            });
            QTest::mousePress(button, Qt::LeftButton);
            // The menu comes up some time after the press, so the events must run until the
            // callback has filled shown.
            QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kTimeout));
            QTest::mouseRelease(button, Qt::LeftButton);
            QTest::qWait(50);
            QCOMPARE(nothingOpens.seen, QStringList());
        }
        QCOMPARE(shown, (QStringList { c, b + u" (off)"_qs, a, kClear }));

        ModalAnswers open({ cancelDialog() });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitFor(open));
        QCOMPARE(open.seen, QStringList { u"QFileDialog"_qs });
    }

    // Ten files, newest first; names code page 932 cannot hold, one that is
    // no UTF-8 and one with an ampersand are shown and reopened whole.
    void keepsTheTenNewestWithEveryName()
    {
        auto form = start();
        QVERIFY(form);
        QStringList opened;
        // page0 to page8, each put in front, so opened runs from page8 down to page0.
        for (int i = 0; i < 9; ++i) {
            opened.prepend(document(u"page%1.html"_qs.arg(i)));
            form->OpenAtStart(opened.first());
        }
        const QString lacking = document(u"한글 😀 Müller.html"_qs);
        form->OpenAtStart(lacking);
        const QString ampersand = document(u"Q&A.html"_qs);
        form->OpenAtStart(ampersand);
        // テスト.html in code page 932.
        const QByteArray native
            = QFile::encodeName(m_documents->path()) + "/\x83\x65\x83\x58\x83\x67.html";
        // Plain system calls take the name's bytes as they are; these are not valid UTF-8 and
        // would not survive a way through QString.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0 && ::write(fd, "<p>sjis</p>", 11) == 11 && ::close(fd) == 0);
        const NativePath sjis = NativePath::fromNative(native);
        form->OpenAtStart(sjis);

        QStringList expected { sjis.display(), label(ampersand), lacking };
        // Twelve files were opened and ten stay: the three special names and page8 to page2. page1
        // and page0 have dropped out.
        expected += opened.mid(0, 7);
        expected << kClear;
        QCOMPARE(recentInContextMenu(*form), expected);

        // Another document comes first, since the code page 932 file is still the open one and
        // choosing it would otherwise prove nothing.
        form->OpenAtStart(opened.first());
        recentInContextMenu(*form, sjis.display());
        QCOMPARE(form->document().path(), sjis);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>sjis</p>"_qs);
        recentInContextMenu(*form, label(ampersand));
        QCOMPARE(form->DocumentPath(), ampersand);
        recentInContextMenu(*form, lacking);
        QCOMPARE(form->DocumentPath(), lacking);
        // The three were chosen in the opposite order, and each choice moved its file to the
        // front.
        QCOMPARE(RecentFiles::read().mid(0, 3), (QList<NativePath> { lacking, ampersand, sjis }));
    }

    // As the open command: Cancel keeps the changed text, No lets it go.
    void choosingOneAsksAboutUnsavedChanges()
    {
        const QString a = document(u"a.html"_qs);
        const QString b = document(u"b.html"_qs);
        auto form = start();
        QVERIFY(form);
        form->OpenAtStart(a);
        form->OpenAtStart(b);
        QTest::keyClicks(form->RichTextBox1, u"x"_qs);

        ModalAnswers cancel({ press(QMessageBox::Cancel) });
        recentInContextMenu(*form, a);
        QVERIFY(waitFor(cancel));
        QCOMPARE(form->DocumentPath(), b);
        // The flag is false while there are unsaved changes, so the typed x is still pending after
        // Cancel.
        QCOMPARE(form->RichTextChgFlg(), false);

        ModalAnswers no({ press(QMessageBox::No) });
        recentInContextMenu(*form, a);
        QVERIFY(waitFor(no));
        QCOMPARE(form->DocumentPath(), a);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>a.html</p>"_qs);
    }

    void clearEmptiesTheList()
    {
        auto form = start();
        QVERIFY(form);
        QCOMPARE(recentInContextMenu(*form), QStringList { kClear + u" (off)"_qs });
        const QString a = document(u"a.html"_qs);
        form->OpenAtStart(a);
        // The returned entries date from before the clearing; the next call shows its effect.
        QCOMPARE(recentInContextMenu(*form, kClear), (QStringList { a, kClear }));
        QCOMPARE(recentInContextMenu(*form), QStringList { kClear + u" (off)"_qs });
        QCOMPARE(RecentFiles::read(), QList<NativePath>());
    }

private:
    // The text repeats the name, so a test can tell from the editor which document is loaded. A
    // failed write gives an empty path.
    QString document(const QString &name)
    {
        const QString path = m_documents->filePath(name);
        return writeFile(path, u"<p>%1</p>"_qs.arg(name).toUtf8()) ? path : QString();
    }

    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<QTemporaryDir> m_config;
};

QTEST_MAIN(RecentFilesTest)
#include "tst_recentfiles.moc"
