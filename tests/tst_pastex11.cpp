#include "AppDir.h"
#include "ApplicationSetup.h"
#include "ClipboardContent.h"
#include "ConvertClipboard.h"
#include "EditorColors.h"
#include "Form1.h"
#include "Form2.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "TestSettings.h"
#include "X11Steps.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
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
using TestSettings::kTag;
using TestSettings::kText;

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

// Qt's own read waits five seconds for an owner that does not hand the
// text over; keys typed after a paste that arrive well before that did not
// wait for it, however loaded the machine.
constexpr int kBeforeQtGivesUpMs = 3000;

bool owns(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

// A program holding the clipboard or the primary selection that answers
// with its formats, but never hands its text over whole
// (tests/selection_owner.py, where the modes are told).
class BrokenOwner
{
public:
    BrokenOwner(QClipboard::Mode mode, const QString &brokenMode, const QString &text)
    {
        m_owner.start(
            QStringLiteral(ZELK_SELECTION_OWNER),
            { mode == QClipboard::Selection ? u"PRIMARY"_qs : u"CLIPBOARD"_qs, brokenMode, text });
        m_holding = m_owner.waitForStarted()
            && QTest::qWaitFor([&] { return m_owner.canReadLine() && !owns(mode); }, kTimeout)
            && m_owner.readLine() == "owning\n";
    }
    ~BrokenOwner()
    {
        m_owner.kill();
        m_owner.waitForFinished();
    }
    BrokenOwner(const BrokenOwner &) = delete;
    BrokenOwner &operator=(const BrokenOwner &) = delete;

    bool holds() const { return m_holding; }

private:
    QProcess m_owner;
    bool m_holding = false;
};

QStringList clickAt(const QWidget &widget, QPoint at, int button)
{
    const QPoint global = widget.mapToGlobal(at);
    return { u"mousemove"_qs, QString::number(global.x()), QString::number(global.y()), u"click"_qs,
             QString::number(button) };
}

// Opens a context menu as the menu key does, notes whether its Paste is
// enabled, and closes it, or chooses Paste when asked to.
std::optional<bool> pasteEnabledInContextMenu(QWidget &box, bool choosePaste = false)
{
    std::optional<bool> enabled;
    // The menu runs an event loop of its own until it closes.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            // Qt's own menus write the shortcut after a tab.
            if (action->text().section(u'\t', 0, 0) != u"貼り付け(&P)")
                continue;
            enabled = action->isEnabled();
            if (choosePaste && action->isEnabled())
                action->trigger();
        }
        menu->close();
    });
    look.start();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, box.mapToGlobal(at));
    QApplication::sendEvent(&box, &event);
    // A menu that pops up without an event loop of its own is looked at later.
    if (!QTest::qWaitFor([&] { return enabled.has_value(); }, kTimeout))
        return std::nullopt;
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
        ini.write(TestSettings::textColor(u"<>/"_qs));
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
            return box.viewport()->mapToGlobal(ScintillaCalls(box).pointFromPosition(bytePosition)
                                               + QPoint(0, 6));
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
        QTRY_VERIFY_WITH_TIMEOUT(readClipboard().hasRtf, kTimeout);
        QCOMPARE(readClipboard().text, u"<b>held</b>"_qs);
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
        QVERIFY(readClipboard().hasRtf);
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

    // However its owner fails to hand the text over, a paste brings nothing,
    // at once, the keys after it go in, and the clipboard is left alone.
    void brokenOwnerGivesNothingAndTheKeysAfterGoIn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("owner");
        for (const char *way :
             { "Ctrl+V", "typed v", "middle button", "tag box Ctrl+V", "tag box middle button" }) {
            for (const char *owner : { "silent", "exits", "incr-exits", "trickle" })
                QTest::addRow("%s, %s", way, owner)
                    << QString::fromLatin1(way) << QString::fromLatin1(owner);
        }
    }
    void brokenOwnerGivesNothingAndTheKeysAfterGoIn()
    {
        QFETCH(QString, way);
        QFETCH(QString, owner);
        const QClipboard::Mode mode
            = way.endsWith(u"middle button") ? QClipboard::Selection : QClipboard::Clipboard;
        const bool tagBox = way.startsWith(u"tag box");
        Form1 form;
        QVERIFY(showActive(form));
        Form2 dialog(&form);
        QLineEdit &tags = *dialog.Text1;
        if (tagBox) {
            tags.clear();
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            tags.setFocus();
        }
        const auto text = [&] {
            return tagBox ? tags.text() : form.RichTextBox1->Text();
        };
        const QString expected = way == u"typed v" ? u"vab"_qs : u"ab"_qs;
        BrokenOwner broken(mode, owner, u"<b>held back</b>"_qs);
        QVERIFY(broken.holds());

        std::optional<bool> inTime;
        const QDeadlineTimer beforeQtGivesUp(kBeforeQtGivesUpMs);
        const auto look = [&] {
            if (!inTime && text() == expected)
                inTime = !beforeQtGivesUp.hasExpired();
        };
        connect(form.RichTextBox1, &RichTextBox::Change, this, look);
        connect(&tags, &QLineEdit::textChanged, this, look);
        QStringList keys { u"key"_qs, u"--clearmodifiers"_qs };
        if (way.endsWith(u"Ctrl+V"))
            keys << u"ctrl+v"_qs;
        else if (way == u"typed v")
            keys << u"v"_qs;
        else if (tagBox)
            keys = clickAt(tags, tags.rect().center(), 2) + keys;
        else
            keys = clickAt(*form.RichTextBox1->viewport(), QPoint(20, 8), 2) + keys;
        QVERIFY(run(u"xdotool"_qs, keys << u"a"_qs << u"b"_qs));

        QTRY_VERIFY_WITH_TIMEOUT(inTime.has_value(), kTimeout);
        QVERIFY2(*inTime, "the keys after the paste waited for the owner");
        // Whatever the owner does later brings nothing either.
        QTest::qWait(100);
        QCOMPARE(text(), expected);
        QVERIFY(!owns(mode));
    }

    // The V key's and the settings dialog's conversions leave the clipboard
    // of an owner that never hands its text over alone, without waiting.
    void conversionsLeaveABrokenOwnersClipboardAlone()
    {
        const auto coloring = std::make_shared<const TagRule>(kText, kTag, u"<>"_qs);
        const std::function<void()> conversions[] = { [&] { convertPlainClipboard(coloring); },
                                                      [&] {
                                                          reconvertClipboard(coloring);
                                                      } };
        for (const std::function<void()> &convert : conversions) {
            BrokenOwner broken(QClipboard::Clipboard, u"silent"_qs, u"<b>held back</b>"_qs);
            QVERIFY(broken.holds());
            const QDeadlineTimer beforeQtGivesUp(kBeforeQtGivesUpMs);
            convert();
            QVERIFY(!beforeQtGivesUp.hasExpired());
            QVERIFY(!owns(QClipboard::Clipboard));
        }
    }

    // The tag box's context menu asks the owner only for its formats: Paste
    // is on for an owner that offers text, and brings the text of a healthy
    // one, nothing of one that never hands it over.
    void tagBoxContextMenuPastesWithoutWaiting()
    {
        Form1 form;
        Form2 dialog(&form);
        QLineEdit &tags = *dialog.Text1;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write("<i>");
        m_owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!owns(QClipboard::Clipboard)
                                     && QGuiApplication::clipboard()->text() == u"<i>",
                                 kTimeout);
        tags.clear();
        QCOMPARE(pasteEnabledInContextMenu(tags, true), true);
        QCOMPARE(tags.text(), u"<i>"_qs);

        BrokenOwner broken(QClipboard::Clipboard, u"silent"_qs, u"<b>held back</b>"_qs);
        QVERIFY(broken.holds());
        const QDeadlineTimer beforeQtGivesUp(kBeforeQtGivesUpMs);
        QCOMPARE(pasteEnabledInContextMenu(tags, true), true);
        QVERIFY(!beforeQtGivesUp.hasExpired());
        QCOMPARE(tags.text(), u"<i>"_qs);
        m_owner.kill();
        m_owner.waitForFinished();
    }

    // A healthy owner's text comes whole however large: xclip sends more
    // than about a megabyte incrementally (INCR), in pieces.
    void healthyOwnersTextPastesWhole_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("offered");
        QTest::addColumn<QString>("expected");
        const QString line = u"<p>日本語のテキスト</p>\r\n"_qs;
        const QString oneMegabyte = line.repeated(1'000'000 / line.toUtf8().size());
        const QString threeMegabytes = line.repeated(3'000'000 / line.toUtf8().size());
        QTest::newRow("1 MB in one piece")
            << u"Ctrl+V"_qs << u"UTF8_STRING"_qs << oneMegabyte.toUtf8() << oneMegabyte;
        QTest::newRow("3 MB in pieces")
            << u"Ctrl+V"_qs << u"UTF8_STRING"_qs << threeMegabytes.toUtf8() << threeMegabytes;
        QTest::newRow("3 MB in pieces, middle button") << u"middle button"_qs << u"UTF8_STRING"_qs
                                                       << threeMegabytes.toUtf8() << threeMegabytes;
        QTest::newRow("Latin-1 STRING")
            << u"Ctrl+V"_qs << u"STRING"_qs << QByteArray("caf\xE9 <b>") << u"café <b>"_qs;
        QTest::newRow("foreign RTF")
            << u"Ctrl+V"_qs << u"text/rtf"_qs
            << QByteArray(R"({\rtf1\ansi{\colortbl;\red9\green9\blue9;}\cf1 <theirs>})")
            << u"<theirs>"_qs;
        QTest::newRow("tag box") << u"tag box Ctrl+V"_qs << u"UTF8_STRING"_qs
                                 << u"<>「」"_qs.toUtf8() << u"<>「」"_qs;
        QTest::newRow("tag box, middle button")
            << u"tag box middle button"_qs << u"UTF8_STRING"_qs << u"&;"_qs.toUtf8() << u"&;"_qs;
    }
    void healthyOwnersTextPastesWhole()
    {
        QFETCH(QString, way);
        QFETCH(QString, target);
        QFETCH(QByteArray, offered);
        QFETCH(QString, expected);
        const QClipboard::Mode mode
            = way.endsWith(u"middle button") ? QClipboard::Selection : QClipboard::Clipboard;
        const bool tagBox = way.startsWith(u"tag box");
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;
        box.setEolMode(QsciScintilla::EolWindows);
        Form2 dialog(&form);
        QLineEdit &tags = *dialog.Text1;
        if (tagBox) {
            tags.clear();
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            tags.setFocus();
        }

        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs,
                        mode == QClipboard::Selection ? u"primary"_qs : u"clipboard"_qs, u"-t"_qs,
                        target, u"-i"_qs, u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write(offered);
        m_owner.closeWriteChannel();
        // Asked through Qt, which waits for a healthy owner as long as it takes.
        const QString format = target == u"text/rtf" ? target : u"text/plain"_qs;
        QTRY_VERIFY_WITH_TIMEOUT(
            !owns(mode) && QGuiApplication::clipboard()->mimeData(mode)->hasFormat(format),
            kTimeout);

        QStringList keys;
        if (way.endsWith(u"Ctrl+V"))
            keys = { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs };
        else if (tagBox)
            keys = clickAt(tags, tags.rect().center(), 2);
        else
            keys = clickAt(*box.viewport(), QPoint(20, 8), 2);
        QVERIFY(run(u"xdotool"_qs, keys));
        const auto text = [&] {
            return tagBox ? tags.text() : box.Text();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!text().isEmpty(), kTimeout);
        QCOMPARE(text().size(), expected.size());
        QCOMPARE(text(), expected);
        if (target == u"text/rtf")
            QCOMPARE(colorPattern(box, kText, kTag), u"????????"_qs);
        m_owner.kill();
        m_owner.waitForFinished();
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
