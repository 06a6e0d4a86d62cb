#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Clipboard.h"
#include "EditorColors.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "X11Steps.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Text copied in another X program (xclip) and pasted by a real Ctrl+V
// (xdotool) into the main window on a real X display.
using namespace X11Steps;

namespace {
constexpr Color kText = 0x000000;
constexpr Color kTag = 0x0000FF;

// xclip holding text on the clipboard, then stopped, as a hung program
// would be: it goes on owning the clipboard and answers nothing.
class StoppedOwner
{
public:
    explicit StoppedOwner(const QString &text)
    {
        m_xclip.start(u"xclip"_qs,
                      { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        if (!m_xclip.waitForStarted())
            return;
        m_xclip.write(text.toUtf8());
        m_xclip.closeWriteChannel();
        QClipboard *clipboard = QGuiApplication::clipboard();
        const bool holding = QTest::qWaitFor(
            [&] { return !clipboard->ownsClipboard() && clipboard->text() == text; }, kTimeout);
        if (!holding)
            return;
        signal(u"-STOP"_qs);
        // The signal is delivered when the process is next scheduled.
        m_ready = QTest::qWaitFor([this] { return isStopped(); }, kTimeout);
    }
    ~StoppedOwner()
    {
        m_xclip.kill();
        m_xclip.waitForFinished();
    }
    StoppedOwner(const StoppedOwner &) = delete;
    StoppedOwner &operator=(const StoppedOwner &) = delete;

    bool holdsTheClipboardStopped() const { return m_ready; }
    // As the system sees the process, not as we asked it to be.
    bool isStopped() const
    {
        QFile stat(u"/proc/%1/stat"_qs.arg(m_xclip.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The state follows the command's name in parentheses.
        return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
    }
    void goOn() { signal(u"-CONT"_qs); }

private:
    void signal(const QString &name)
    {
        QProcess::execute(u"kill"_qs, { name, QString::number(m_xclip.processId()) });
    }

    QProcess m_xclip;
    bool m_ready = false;
};

// Opens the editor's context menu as the menu key does, notes whether its
// Paste is enabled, and closes it.
std::optional<bool> pasteEnabledInContextMenu(RichTextBox &box)
{
    std::optional<bool> enabled;
    // The menu runs an event loop of its own until it closes.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions()) {
            if (action->text() == u"貼り付け(&P)")
                enabled = action->isEnabled();
        }
        menu->close();
    });
    look.start();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box.mapToGlobal(at));
    QApplication::sendEvent(&box, &event);
    return enabled;
}

// Whether the clipboard's owner answers with its formats in time.
bool ownerSaysWhatItHolds()
{
    bool answered = false;
    Clipboard::read(QClipboard::Clipboard, RichTextMime::Need::Formats,
                    [&](const QMimeData *) { answered = true; });
    return answered;
}

} // namespace

class TestPasteX11 : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QTemporaryDir m_programDir;
    QProcess m_owner;

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(m_programDir.isValid());
        QFile ini(m_programDir.filePath(u"zelk.ini"_qs));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[TextColor]\r\ntxt=0\r\nTag=255\r\nTags=<>/\r\n");
        ini.close();
        AppDir::setOverride(m_programDir.path());
    }

    void textCopiedElsewhereArrivesColoredOnCtrlV()
    {
        Form1 form;
        QVERIFY(showActive(form));

        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write(u"<p>日本語</p>"_qs.toUtf8());
        m_owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kTimeout);

        QVERIFY(run(u"xdotool"_qs, { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs }));

        QTRY_COMPARE_WITH_TIMEOUT(form.RichTextBox1->Text(), u"<p>日本語</p>"_qs, kTimeout);
        QCOMPARE(colorPattern(*form.RichTextBox1, kText, kTag), u"T.T...TT.T"_qs);
    }

    // The X primary selection pasted with the middle button, and a selection
    // dragged to the end of the text, by real mouse input.
    void middleButtonAndDragTakeTheTagRule()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;

        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::selectionChanged);
        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs, u"primary"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write(QByteArray("x<a>\0/b", 8));
        m_owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kTimeout);

        const QPoint inside = box.viewport()->mapToGlobal(QPoint(20, 8));
        QVERIFY(run(u"xdotool"_qs,
                    { u"mousemove"_qs, QString::number(inside.x()), QString::number(inside.y()),
                      u"click"_qs, u"2"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), QString::fromUtf16(u"x<a>\0/b", 7), kTimeout);
        QCOMPARE(colorPattern(box, kText, kTag), u".T.T.T."_qs);

        // "<a>" dragged behind the rest.
        box.setSelStart(1);
        box.setSelLength(3);
        const auto pointOf = [&](long bytePosition) {
            return box.viewport()->mapToGlobal(QPoint(
                int(box.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                      bytePosition)),
                int(box.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, bytePosition))
                    + 6));
        };
        const QPoint from = pointOf(2);
        const QPoint to = pointOf(7) + QPoint(40, 0);
        QVERIFY(run(u"xdotool"_qs,
                    { u"mousemove"_qs, QString::number(from.x()), QString::number(from.y()),
                      u"mousedown"_qs, u"1"_qs, u"mousemove"_qs, QString::number(from.x() + 10),
                      QString::number(from.y()), u"mousemove"_qs, QString::number(to.x()),
                      QString::number(to.y()), u"mousemove"_qs, QString::number(to.x() + 2),
                      QString::number(to.y()), u"mouseup"_qs, u"1"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), QString::fromUtf16(u"x\0/b<a>", 7), kTimeout);
        QCOMPARE(colorPattern(box, kText, kTag), u"..T.T.T"_qs);
    }

    // A stopped owner still holds the clipboard and answers nothing: a v and
    // the keys typed after it go in all the same, and the v's conversion,
    // waiting for the owner without holding up the window, goes through once
    // the owner goes on. The owner goes on only when the last key is in.
    void keysAfterVArriveWhileTheClipboardOwnerIsStopped()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;
        StoppedOwner owner(u"<b>held</b>"_qs);
        QVERIFY(owner.holdsTheClipboardStopped());
        bool inWhileStopped = false;
        connect(&box, &RichTextBox::Change, this, [&] {
            if (box.Text() == u"vab" && owner.isStopped()) {
                inWhileStopped = true;
                owner.goOn();
            }
        });

        QVERIFY(
            run(u"xdotool"_qs, { u"key"_qs, u"--clearmodifiers"_qs, u"v"_qs, u"a"_qs, u"b"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(inWhileStopped, kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(Clipboard::hasRtf(), kTimeout);
        QCOMPARE(Clipboard::text(), u"<b>held</b>"_qs);
        QCOMPARE(box.Text(), u"vab"_qs);
    }

    // Ctrl+V from a stopped owner pastes nothing rather than wait for it,
    // and the keys after it go in; once the owner answers again, the next
    // Ctrl+V converts and pastes as ever.
    void ctrlVFromAStoppedOwnerPastesNothingAndTypingGoesOn()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;
        StoppedOwner owner(u"<b>held</b>"_qs);
        QVERIFY(owner.holdsTheClipboardStopped());

        QVERIFY(run(u"xdotool"_qs,
                    { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs, u"a"_qs, u"b"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"ab"_qs, kTimeout);
        QVERIFY(owner.isStopped());
        // Still silent: asked no more, it is not waited for again.
        QVERIFY(run(u"xdotool"_qs, { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs, u"c"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"abc"_qs, kTimeout);
        QVERIFY(owner.isStopped());

        owner.goOn();
        QVERIFY(run(u"xdotool"_qs, { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"abc<b>held</b>"_qs, kTimeout);
        QCOMPARE(colorPattern(box, kText, kTag), u"...T.T....TT.T"_qs);
        QVERIFY(Clipboard::hasRtf());
    }

    // The context menu does not wait for a stopped owner to say what the
    // clipboard holds: Paste is off while it is silent, and on again once
    // it answers.
    void contextMenuLeavesPasteOffWhileTheClipboardOwnerIsStopped()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;
        StoppedOwner owner(u"<b>held</b>"_qs);
        QVERIFY(owner.holdsTheClipboardStopped());

        QCOMPARE(pasteEnabledInContextMenu(box), false);
        QVERIFY(owner.isStopped());
        owner.goOn();
        QTRY_VERIFY_WITH_TIMEOUT(ownerSaysWhatItHolds(), kTimeout);
        QCOMPARE(pasteEnabledInContextMenu(box), true);
    }

    void cleanupTestCase()
    {
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished();
        }
    }
};

QTEST_MAIN(TestPasteX11)
#include "tst_pastex11.moc"
