#include "ChildScenarios.h"

#include "AppDir.h"
#include "ChildProcess.h"
#include "Cp932.h"
#include "Form1.h"
#include "LiveScenarios.h"
#include "Measurements.h"
#include "PaintWatch.h"
#include "RichTextBox.h"
#include "SamplePage.h"
#include "ScintillaCalls.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {

constexpr int kFirstKeys = 11;
constexpr int kXRuns = 7;
constexpr int kTransferTimeoutMs = 30'000;

QString readPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("zelk_bench: cannot read %s", qPrintable(path));
    return Cp932::decode(file.readAll());
}

void clearDocument(QsciScintilla &editor)
{
    const ScintillaCalls sci(editor);
    sci.clearAll();
    sci.emptyUndoBuffer();
    QCoreApplication::processEvents();
}

void checkText(const RichTextBox &editor, const QString &expected, const QString &what)
{
    if (editor.Text() != expected)
        ChildProcess::warn(u"%1: the editor holds %2 of %3 characters, or others"_qs.arg(
            what, QString::number(editor.TextLength()), QString::number(expected.size())));
}

// The first open of the process: nothing loaded, measured or shaped
// before; then the same again, warm, runs - 1 times.
int coldOpen(const QString &page, int runs)
{
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    PaintWatch watch(editor);
    Timings cold;
    Timings warm;
    for (int run = 0; run < runs; ++run) {
        clearDocument(editor);
        (run ? warm : cold).time([&] {
            editor.LoadFile(page);
            form->RecolorAll();
            watch.repaint();
        });
    }
    ChildProcess::report(u"cold-open"_qs, cold);
    ChildProcess::report(u"warm-open"_qs, warm);
    return 0;
}

// The first keys typed after the program starts, into its empty document,
// each until the event loop has handled what came before it and painted:
// what the user waits for, the preview's start-up included.
int firstKeys()
{
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    Timings first;
    Timings later;
    for (int press = 0; press < kFirstKeys; ++press) {
        (press ? later : first).time([&] {
            QTest::keyClick(&editor, press % 2 ? '<' : 'a');
            QCoreApplication::processEvents();
        });
    }
    if (editor.TextLength() != kFirstKeys)
        ChildProcess::warn(u"the first keys did not all arrive"_qs);
    ChildProcess::report(u"first-key"_qs, first);
    ChildProcess::report(u"later-keys"_qs, later);
    return 0;
}

// xclip as the other program that owns the clipboard.
class OtherProgram
{
public:
    ~OtherProgram() { stop(); }

    // Waits until the clipboard offers format from xclip: the end of an
    // earlier owner also changes the clipboard, later.
    bool offer(const QString &target, const QString &format, const QByteArray &bytes)
    {
        stop();
        // -quiet keeps it in the foreground until it loses the clipboard.
        m_xclip.start(
            u"xclip"_qs,
            { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, target, u"-i"_qs, u"-quiet"_qs });
        if (!m_xclip.waitForStarted())
            return false;
        m_xclip.write(bytes);
        m_xclip.closeWriteChannel();
        QClipboard *clipboard = QGuiApplication::clipboard();
        return QTest::qWaitFor(
            [&] {
                const QMimeData *data = clipboard->mimeData();
                return !clipboard->ownsClipboard() && data && data->hasFormat(format);
            },
            kTransferTimeoutMs);
    }

    // Stopped, it goes on holding the clipboard and answers nothing, as a
    // hung program would.
    void freeze() { ::kill(pid_t(m_xclip.processId()), SIGSTOP); }

private:
    void stop()
    {
        if (m_xclip.state() != QProcess::NotRunning) {
            m_xclip.kill();
            m_xclip.waitForFinished();
        }
    }

    QProcess m_xclip;
};

// A rich text document as a word processor would put it on the clipboard:
// the same text, tag characters in a color of their own.
QByteArray foreignRtf(const QString &text, const QString &tags)
{
    QByteArray rtf
        = R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fmodern\fcharset128 MS Gothic;}})"
          R"({\colortbl;\red0\green0\blue0;\red255\green0\blue0;}\pard\plain\f0\fs21\cf1 )";
    bool inTag = false;
    for (const QChar ch : text) {
        const bool tag = tags.contains(ch);
        if (tag != inTag) {
            rtf += tag ? R"(\cf2 )" : R"(\cf1 )";
            inTag = tag;
        }
        if (ch == u'\r')
            continue;
        if (ch == u'\n') {
            rtf += "\\par\r\n";
        } else if (ch == u'\\' || ch == u'{' || ch == u'}') {
            rtf += '\\';
            rtf += char(ch.unicode());
        } else if (ch.unicode() < 0x80) {
            rtf += char(ch.unicode());
        } else {
            for (const char byte : Cp932::encode(QStringView(&ch, 1)))
                rtf += "\\'" + QByteArray::number(uchar(byte), 16);
        }
    }
    return rtf + '}';
}

// Pastes and keys as the user meets them on a real X display, with xclip
// holding what another program copied.
int realClipboard(const QString &page)
{
    const QString text = readPage(page);
    const QByteArray utf8 = text.toUtf8();
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    editor.setEolMode(QsciScintilla::EolWindows);
    const QByteArray rtf = foreignRtf(text, form->TextTag);
    PaintWatch watch(editor);
    OtherProgram other;

    const auto pasteBy = [&](Timings &timings, const QString &target, const QByteArray &bytes,
                             Qt::Key key, Qt::KeyboardModifiers modifiers) {
        const QString format = target == u"text/rtf" ? target : u"text/plain"_qs;
        if (!other.offer(target, format, bytes)) {
            ChildProcess::warn(u"xclip never took the clipboard"_qs);
            return;
        }
        clearDocument(editor);
        timings.time([&] {
            QTest::keyClick(&editor, key, modifiers);
            watch.repaint();
        });
    };
    Timings coldCtrlV;
    pasteBy(coldCtrlV, u"UTF8_STRING"_qs, utf8, Qt::Key_V, Qt::ControlModifier);
    checkText(editor, text, u"the first Ctrl+V"_qs);
    Timings ctrlV;
    Timings shiftInsert;
    Timings foreign;
    for (int run = 0; run < kXRuns; ++run) {
        pasteBy(ctrlV, u"UTF8_STRING"_qs, utf8, Qt::Key_V, Qt::ControlModifier);
        pasteBy(shiftInsert, u"UTF8_STRING"_qs, utf8, Qt::Key_Insert, Qt::ShiftModifier);
        pasteBy(foreign, u"text/rtf"_qs, rtf, Qt::Key_V, Qt::ControlModifier);
    }
    checkText(editor, text, u"Ctrl+V of a foreign RTF"_qs);
    ChildProcess::report(u"ctrlv-cold"_qs, coldCtrlV);
    ChildProcess::report(u"ctrlv"_qs, ctrlV);
    ChildProcess::report(u"shift-insert"_qs, shiftInsert);
    ChildProcess::report(u"ctrlv-foreign-rtf"_qs, foreign);

    // Before each key: the text offered anew by the other program, stopped
    // if asked, and an empty document.
    const auto offerAnew = [&](bool stopped) {
        if (!other.offer(u"UTF8_STRING"_qs, u"text/plain"_qs, utf8)) {
            ChildProcess::warn(u"xclip never took the clipboard"_qs);
            return false;
        }
        if (stopped)
            other.freeze();
        clearDocument(editor);
        return true;
    };

    // A plain v typed while another program holds the text: the V key
    // converts the clipboard.
    Timings keyV;
    Timings keyA;
    for (int run = 0; run < kXRuns; ++run) {
        for (const char key : { 'v', 'a' }) {
            if (!offerAnew(false))
                return 0;
            (key == 'v' ? keyV : keyA).time([&] {
                QTest::keyClick(&editor, key);
                watch.paintPending();
            });
        }
    }
    // Whatever the conversion left for later is done before the next figure.
    QTest::qWait(200);
    ChildProcess::report(u"type-v"_qs, keyV);
    ChildProcess::report(u"type-a"_qs, keyA);

    // The same while the program that holds the text is stopped: a v, or an
    // a as its peer, then the key after it, until that one is painted. The
    // event loop runs between the two, as it does between a person's keys.
    Timings afterV;
    Timings afterA;
    for (int run = 0; run < kXRuns; ++run) {
        for (const char key : { 'v', 'a' }) {
            if (!offerAnew(true))
                return 0;
            (key == 'v' ? afterV : afterA).time([&] {
                QTest::keyClick(&editor, key);
                QCoreApplication::processEvents();
                QTest::keyClick(&editor, 'a');
                watch.paintPending();
            });
            checkText(editor, QString(QChar(key)) + u'a', u"the keys after a stopped owner"_qs);
        }
    }
    ChildProcess::report(u"stopped-owner-after-v"_qs, afterV);
    ChildProcess::report(u"stopped-owner-after-a"_qs, afterA);

    if (watch.missed())
        ChildProcess::warn(u"a paste or key on the X display was not painted"_qs);

    // Owners that answer with their formats but never hand the text over
    // whole, each a fresh one for each Ctrl+V: one that let a read down is
    // not asked again.
    PaintWatch brokenWatch(editor);
    for (const QString &mode : { u"silent"_qs, u"exits"_qs, u"incr-exits"_qs, u"trickle"_qs }) {
        Timings held;
        for (int run = 0; run < kXRuns; ++run) {
            QProcess owner;
            owner.start(QStringLiteral(ZELK_SELECTION_OWNER),
                        { u"CLIPBOARD"_qs, mode, u"<b>held back</b>"_qs });
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (!owner.waitForStarted()
                || !QTest::qWaitFor(
                    [&] { return owner.canReadLine() && !clipboard->ownsClipboard(); },
                    kTransferTimeoutMs)) {
                ChildProcess::warn(u"the %1 owner never took the clipboard"_qs.arg(mode));
                break;
            }
            clearDocument(editor);
            // The emptied document's first paint goes before the time starts:
            // Scintilla gives it up for the styling it still has to do.
            editor.viewport()->repaint();
            held.time([&] {
                QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
                brokenWatch.repaint();
            });
            checkText(editor, {}, u"Ctrl+V from the %1 owner"_qs.arg(mode));
            owner.kill();
            owner.waitForFinished();
        }
        ChildProcess::report(u"broken-owner-"_qs + mode, held);
    }
    if (brokenWatch.missed())
        ChildProcess::warn(u"the window was not painted after a broken owner's Ctrl+V"_qs);
    return 0;
}

// One line of text without a tag character: Japanese prose and ASCII words.
QString singleLine(qsizetype cp932Bytes, const QString &tags)
{
    const QString page = SamplePage::make(cp932Bytes + cp932Bytes / 4);
    QString line;
    line.reserve(page.size());
    for (const QChar ch : page) {
        if (!tags.contains(ch) && ch != u'\r' && ch != u'\n')
            line += ch;
    }
    while (Cp932::encode(line).size() > cp932Bytes)
        line.chop(line.size() / 100 + 1);
    return line;
}

// A single long line opened, pasted, typed at and scrolled, beside the
// many-line page of the same size where a goal is measured against it.
int longLine(const QString &folder, qsizetype bytes, const QString &manyLinePage, int runs)
{
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    const QString line = singleLine(bytes, form->TextTag);
    const QString path = folder + u"/line-%1.txt"_qs.arg(bytes);
    SamplePage::write(line, path);
    PaintWatch watch(editor);

    Timings open;
    for (int run = 0; run < runs; ++run) {
        clearDocument(editor);
        open.time([&] {
            editor.LoadFile(path);
            form->RecolorAll();
            watch.repaint();
        });
    }
    ChildProcess::report(u"open"_qs, open);

    Timings keys;
    editor.setSelStart(editor.TextLength());
    watch.repaint();
    for (int press = 0; press < runs * 2; ++press) {
        keys.time([&] {
            QTest::keyClick(&editor, 'a');
            watch.paintPending();
        });
    }
    ChildProcess::report(u"key-end"_qs, keys);

    Timings scroll;
    for (int run = 0; run < runs; ++run) {
        QTest::keyClick(&editor, Qt::Key_Home);
        watch.repaint();
        scroll.time([&] {
            QTest::keyClick(&editor, Qt::Key_End);
            watch.repaint();
        });
    }
    ChildProcess::report(u"scroll-end"_qs, scroll);

    // Copied in the program itself: the V key converts it, as it would
    // another program's text.
    Timings paste;
    for (int run = 0; run < runs; ++run) {
        QGuiApplication::clipboard()->setText(line);
        clearDocument(editor);
        paste.time([&] {
            QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
            watch.repaint();
        });
    }
    checkText(editor, line, u"the pasted line"_qs);
    ChildProcess::report(u"paste"_qs, paste);

    const QString many = readPage(manyLinePage);
    editor.setEolMode(QsciScintilla::EolWindows);
    Timings plainMany;
    for (int run = 0; run < runs; ++run) {
        QGuiApplication::clipboard()->setText(many);
        clearDocument(editor);
        plainMany.time([&] {
            QTest::keyClick(&editor, Qt::Key_Insert, Qt::ShiftModifier);
            watch.repaint();
        });
    }
    checkText(editor, many, u"the plain paste of the page"_qs);
    ChildProcess::report(u"plain-paste-many"_qs, plainMany);

    Timings scrollMany;
    editor.LoadFile(manyLinePage);
    form->RecolorAll();
    for (int run = 0; run < runs; ++run) {
        QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
        watch.repaint();
        scrollMany.time([&] {
            QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
            watch.repaint();
        });
    }
    ChildProcess::report(u"scroll-end-many"_qs, scrollMany);
    if (watch.missed())
        ChildProcess::warn(u"the long line was not painted"_qs);
    return 0;
}

} // namespace

int ChildScenarios::run(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return 2;
    const QString scenario = arguments[0];
    AppDir::setOverride(arguments[1]);
    if (scenario == u"cold-open" && arguments.size() >= 3)
        return coldOpen(arguments[2], arguments.size() > 3 ? arguments[3].toInt() : 1);
    if (scenario == u"first-keys")
        return firstKeys();
    if (scenario == u"x11" && arguments.size() == 3)
        return realClipboard(arguments[2]);
    if (scenario == QLatin1String(LiveScenarios::kMemoryScenario) && arguments.size() == 3)
        return LiveScenarios::runMemory(arguments[2]);
    if (scenario == u"long-line" && arguments.size() == 5)
        return longLine(arguments[1], arguments[2].toLongLong(), arguments[3],
                        arguments[4].toInt());
    return 2;
}
