/*
 * Measures how long the editor takes to color, open, convert, paste and accept keys, and sets most
 * figures beside a floor or a peer that does less or plainer work. run() fixes the order: the
 * first key is measured in child processes before this process shows a window, then the in-process
 * measurements share one main window, which is destroyed before the long-line and peak-memory
 * parts. Medians found early become later goals: the floor of the 10 MB open sets the cold and
 * long-line goals, and the key press at the end of that page sets the long line's key goal. Failed
 * checks add warnings to the table, and measuring goes on.
 */
#include "Measurements.h"

#include "Cells.h"
#include "ChildProcess.h"
#include "FindNext.h"
#include "Form1.h"
#include "PaintWatch.h"
#include "PeakMemory.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "RichTextMime.h"
#include "RtfMake.h"
#include "SamplePage.h"
#include "ScintillaCalls.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <Qsci/qscilexerhtml.h>

using namespace Cells;

namespace {

constexpr int kRecolorRuns = 21;
constexpr int kLoadRuns1 = 11;
constexpr int kLoadRuns10 = 7;
constexpr int kColdRuns = 5;
constexpr int kRtfRuns = 21;
constexpr int kPasteRuns = 9;
constexpr int kKeyPresses = 20;
constexpr int kLongLineRuns1 = 5;
constexpr int kLongLineRuns10 = 3;
// Goals in ms are absolute, while ratios multiply a median measured beside them. Where both apply,
// the stricter decides: with a floor of 10 ms, the ratio 1.1 allows a recoloring 11 ms, although
// the absolute goal would allow 15.
constexpr double kRecolorGoalMs = 15;
constexpr double kRecolorFloorRatio = 1.1;
constexpr double kLoadGoalMs1 = 40;
constexpr double kLoadFloorRatio10 = 1.6;
constexpr double kRtfGoalMs = 25;
constexpr double kPasteFloorRatio = 2;
constexpr double kVKeyRatio = 1.3;
constexpr double kFirstKeyRatio = 1.5;
// The longest that a clipboard owner, however broken, may keep the window from painting.
constexpr int kBrokenOwnerMs = 500;
constexpr double kKeyGoalMs = 16;
// Within this factor of the plain widget's time, a key press costs what the widget costs.
constexpr double kSameAsPeer = 1.2;
// Ten minutes for one child process, which may hold many timed runs.
constexpr int kChildTimeoutMs = 600'000;

// Scintilla counts positions in bytes, so a Japanese character of three UTF-8 bytes adds 3 here
// but 1 to a QString's size. Do not mix this with TextLength(), which is compared with QString
// sizes.
long byteLength(const QsciScintilla &editor)
{
    return ScintillaCalls(editor).length();
}

// The raw style number, in which a style and its twin differ. Use ruleStyleAt where only text or
// tag matters.
int styleAt(const QsciScintilla &editor, long position)
{
    return ScintillaCalls(editor).styleAt(position);
}

// The text or tag style a character shows, its twin counted as itself.
int ruleStyleAt(const QsciScintilla &editor, long position)
{
    return StyleTable::baseOf(styleAt(editor, position));
}

// Goes through the style number to that style's foreground, so different styles with one color
// compare as equal.
Color colorAt(const QsciScintilla &editor, long position)
{
    return ScintillaCalls(editor).styleFore(styleAt(editor, position));
}

// One style byte for each byte of text, as setStyles takes them. It reads what the editor holds
// now, so callers run ensureStyled() first; otherwise text out of view might not have its styles
// yet.
QByteArray styleBytes(const QsciScintilla &editor)
{
    const long length = byteLength(editor);
    // Left uninitialized because the loop below writes all of its bytes.
    QByteArray styles(length, Qt::Uninitialized);
    for (long position = 0; position < length; ++position)
        styles.data()[position] = char(styleAt(editor, position));
    return styles;
}

// Makes a deep copy: Scintilla's character pointer is good only until the document changes, and
// the callers clear the document while they still need the text.
QByteArray textBytes(const QsciScintilla &editor)
{
    return QByteArray(ScintillaCalls(editor).characterPointer(), byteLength(editor));
}

// Counts bytes, not characters, so that the sum can be compared directly with tagBytes: a colored
// character of three bytes adds 3 to both.
long bytesInColor(const QsciScintilla &editor, Color color)
{
    long count = 0;
    for (long position = 0, length = byteLength(editor); position < length; ++position)
        count += colorAt(editor, position) == color;
    return count;
}

// The UTF-8 bytes of the characters that the tag rule colors, counted
// without the coloring code.
long tagBytes(const QString &text, const QString &tags)
{
    // The byte count follows from the UTF-8 ranges: a half-width < adds 1, a full-width ＜ (U+FF1C)
    // adds 3.
    long count = 0;
    for (const QChar ch : text) {
        if (tags.contains(ch))
            count += ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 ? 2 : 3;
    }
    return count;
}

// Brings an editor back to empty between runs. Without emptying the undo buffer, the removed page
// would stay in the history and pile up run after run. The pending events are handled here so that
// the next timed part does not pay for them.
void clearDocument(QsciScintilla &editor)
{
    const ScintillaCalls sci(editor);
    sci.clearAll();
    sci.emptyUndoBuffer();
    QCoreApplication::processEvents();
}

// The document must be empty beforehand: the text is appended, but the styles are written from
// position 0, so older text in front would take styles meant for the new. The style array must
// have one byte for each byte of the text.
void handOver(QsciScintilla &editor, const QByteArray &utf8, const QByteArray &styles)
{
    const ScintillaCalls sci(editor);
    sci.appendText(utf8);
    sci.setStyles(0, styles.constData(), long(styles.size()));
}

// Passes on a child's own warnings with the measurement's name in front, and adds one when the
// child did not finish. Figures that the child reported are still used by the callers.
void addWarnings(ResultTable &table, const ChildProcess::Result &result, const QString &what)
{
    for (const QString &warning : result.warnings)
        table.addWarning(what + u": "_qs + warning);
    if (!result.finished)
        table.addWarning(what + u": the child process did not finish (timeout or crash)"_qs);
}

} // namespace

// makePage reads m_folder, so that member must be declared, and thereby initialized, before the
// two pages.
Measurements::Measurements(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
    , m_page1(makePage(u"1 MB"_qs, 1'000'000))
    , m_page10(makePage(u"10 MB"_qs, 10'000'000))
{
}

// Defined here, where Form1 is a complete type, as deleting the window through its unique_ptr
// requires.
Measurements::~Measurements() = default;

// Writes the page to disk at once, under a name made from the requested size, such as
// page-1000000.html. The size kept in fileBytes is what the writing returned, not the size asked
// for.
Measurements::Page Measurements::makePage(const QString &label, qsizetype bytes) const
{
    Page page { label, SamplePage::make(bytes),
                QDir(m_folder).filePath(u"page-%1.html"_qs.arg(bytes)) };
    page.fileBytes = SamplePage::write(page.text, page.path);
    return page;
}

std::unique_ptr<Form1> Measurements::showMainWindow()
{
    auto form = std::make_unique<Form1>();
    form->show();
    // Timings of a window that never showed would measure nothing.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("zelk_bench: the main window was never shown");
    // The window's layout places the editor; grow the window until it shows 800x600.
    const QSize viewport = form->RichTextBox1->viewport()->size();
    // Adds the missing part of the viewport to the window's size: with a viewport of 700x450, the
    // window grows by 100 x 150. This counts on the frame, panes and bars around the editor
    // keeping their size.
    form->resize(form->size() + QSize(800, 600) - viewport);
    form->RichTextBox1->setFocus();
    QCoreApplication::processEvents();
    return form;
}

// The calls below depend on their order. recolorAll works on the text that loadAndRecolor left in
// the editor, so it must come before anything that loads the 10 MB page or clears the document.
void Measurements::run()
{
#ifndef NDEBUG
    m_table.addWarning(u"not a Release build: these numbers say nothing"_qs);
#endif
    // The first key press is measured before this process has typed or shaped anything.
    if (m_table.wants(u"first key press after start"_qs))
        firstKeyPress();
    // Shared by the measurements up to the reset further down; those that use m_form cannot run
    // before this line or after the reset.
    m_form = showMainWindow();
    loadAndRecolor(m_page1);
    const QSize viewport = m_form->RichTextBox1->viewport()->size();
    for (const Page *page : { &m_page1, &m_page10 })
        m_table.addNote(u"%1 page: %2 bytes of code page 932, %3 characters, CR LF"_qs.arg(
            page->label, QString::number(page->fileBytes), QString::number(page->text.size())));
    m_table.addNote(
        u"editor viewport %1x%2 px, font %3 %4 pt; ms as min / median / max of several runs; "
        "ratio = our median / peer median"_qs.arg(
            QString::number(viewport.width()), QString::number(viewport.height()),
            m_form->RichTextBox1->Font().Name, QString::number(m_form->RichTextBox1->Font().Size)));

    if (m_table.wants(u"RecolorAll, text loaded"_qs))
        recolorAll();
    const QString open = u"open: LoadFile + RecolorAll + paint, warm"_qs;
    const bool longLines = m_table.wants(u"single line, no tags"_qs);
    if (m_table.wants(open))
        loadUntilPainted(m_page1, kLoadGoalMs1, 0, kLoadRuns1);
    // The long line's and the cold open's goals come from the 10 MB figures.
    const bool cold = m_table.wants(u"open, cold: the first of a fresh process"_qs);
    // Measured when any of the three users wants it, since a row filter may select the cold or
    // long-line rows alone. The 0 otherwise never becomes a goal, because the parts that read it
    // are then skipped.
    const double floor10 = m_table.wants(open) || cold || longLines
        ? loadUntilPainted(m_page10, 0, kLoadFloorRatio10, kLoadRuns10)
        : 0;
    if (cold)
        coldOpen(m_page10, floor10);
    if (m_table.wants(u"RtfMake"_qs))
        rtfMake();
    if (m_table.wants(u"find next, match at the end"_qs))
        FindNext::measure(m_page10.text, m_page10.label, m_table);
    if (m_table.wants(u"paste() of a ready RTF, in-process clipboard"_qs))
        inProcessPaste();
    if (m_table.wants(u"typing v, another program holding the text, until painted"_qs))
        realClipboard();
    const QString keys = u"key press + coloring + paint, caret at"_qs;
    if (m_table.wants(keys))
        keyPresses(m_page1, { kKeyGoalMs, kKeyGoalMs, kKeyGoalMs });
    // As with the open, the long-line rows need this figure even when the key rows were not asked
    // for. Here the goal is 2 ms at each of the three places, not 16.
    const double keyEnd10
        = m_table.wants(keys) || longLines ? keyPresses(m_page10, { 2, 2, 2 }) : 0;
    // The window and its document are gone from here on. What follows runs from the page files and
    // sizes and must not touch m_form.
    m_form.reset();
    if (longLines) {
        longLine(m_page1, kLoadGoalMs1, kKeyGoalMs, kLongLineRuns1);
        // The long line may take as long as the ordinary page's own goals: an open floor of 50 ms
        // gives 80 ms, and a key press of 1.5 ms at the page's end gives 1.8 ms.
        longLine(m_page10, floor10 * kLoadFloorRatio10, keyEnd10 * kSameAsPeer, kLongLineRuns10);
    }
    if (m_table.wants(u"peak memory (VmHWM)"_qs)) {
        PeakMemory::measure(m_folder, m_page10.path, m_page10.fileBytes, m_table);
        PeakMemory::measureRefusals(m_folder, m_table);
    }
}

// Leaves the page loaded, with the events that loading raised already handled, so that a
// measurement that follows does not pay for them.
void Measurements::loadAndRecolor(const Page &page)
{
    m_form->RichTextBox1->LoadFile(page.path);
    m_form->RecolorAll();
    QCoreApplication::processEvents();
}

// Compares three ways to style the same text: the program's own coloring, QScintilla's HTML lexer,
// and finished style bytes handed over. Expects m_page1 to be in the main editor already.
void Measurements::recolorAll()
{
    RichTextBox &editor = *m_form->RichTextBox1;
    QsciScintilla lexed;
    lexed.setUtf8(true);
    // The editor is the lexer's parent and deletes it with itself.
    lexed.setLexer(new QsciLexerHTML(&lexed));
    lexed.setText(m_page1.text);
    configurePeer(lexed);

    m_form->RecolorAll();
    editor.ensureStyled();
    // Taken once the whole text is styled, so that the floor writes the very result that the
    // program's coloring has to work out.
    const QByteArray precomputed = styleBytes(editor);
    // Styles cleared before each run, so that every run styles the whole text anew.
    Timings ours;
    Timings lexer;
    Timings floor;
    const ScintillaCalls ourCalls(editor);
    const ScintillaCalls lexedCalls(lexed);
    // The three take turns within a run, so that a slow spell of the machine falls on all of them
    // and not on one row. Clearing the styles stays outside the timed calls.
    for (int run = 0; run < kRecolorRuns; ++run) {
        ourCalls.clearDocumentStyle();
        // RecolorAll colors what is shown; all of it is what a read of far styles costs.
        ours.time([&] {
            m_form->RecolorAll();
            editor.ensureStyled();
        });
        lexedCalls.clearDocumentStyle();
        // An end of -1 means the end of the document, so the lexer styles the whole page, as the
        // program's side does with ensureStyled().
        lexer.time([&] { lexedCalls.colourise(0, -1); });
        ourCalls.clearDocumentStyle();
        floor.time(
            [&] { ourCalls.setStyles(0, precomputed.constData(), long(precomputed.size())); });
    }
    // The last run ended with styles handed over ready-made. Coloring once more lets the check
    // below judge the program's coloring and not that copy.
    m_form->RecolorAll();
    editor.ensureStyled();
    // Compares totals only: the bytes shown in the tag color against those the tag characters
    // should take. It would not notice two errors that cancel out.
    if (bytesInColor(editor, m_form->TextTagColor) != tagBytes(m_page1.text, m_form->TextTag))
        m_table.addWarning(u"RecolorAll left characters in the wrong color"_qs);
    const long tag = m_page1.text.indexOf(u"<html"); // only ASCII before it: bytes = units
    // Clearing set the styles to 0, so a 0 here means that the lexer never reached the tag.
    if (styleAt(lexed, tag) == 0)
        m_table.addWarning(u"the HTML lexer did not style the page"_qs);

    // Both conditions must hold. With a floor of 14 ms, the ratio would allow 15.4 ms, but the row
    // still misses above 15.
    const bool met
        = ours.median() <= kRecolorGoalMs && ours.median() <= floor.median() * kRecolorFloorRatio;
    m_table.add({ u"RecolorAll, text loaded"_qs, m_page1.label, timing(ours),
                  u"<= 15 ms, <= 1.1 x floor"_qs, timing(floor), ratio(ours, floor),
                  verdict(met) });
    m_table.add({ u"  peer: QScintilla's HTML lexer, SCI_COLOURISE"_qs,
                  m_page1.label,
                  timing(lexer),
                  u"info"_qs,
                  {},
                  ratio(ours, lexer),
                  u"info"_qs });
    m_table.addNote(u"floor: the same style bytes handed to the same editor precomputed "
                    "(SCI_STARTSTYLING + SCI_SETSTYLINGEX); ours: RecolorAll and then the "
                    "styles of the whole text, not only of what is shown"_qs);
}

// Times an open up to its paint, and the same text with finished styles in a bare editor as the
// floor. A floorRatio above 0 makes the goal relative and goalMs is ignored; with 0, goalMs is the
// goal. Returns the floor's median, not the program's, for goals set later.
double Measurements::loadUntilPainted(const Page &page, double goalMs, double floorRatio, int runs)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    loadAndRecolor(page);
    // The floor needs styles for the whole page, also for the part that was never in view.
    editor.ensureStyled();
    const QByteArray utf8 = textBytes(editor);
    const QByteArray styles = styleBytes(editor);
    QsciScintilla bare;
    configurePeer(bare);
    // Style 1 is the tag style, the same that the check after the loop expects at the html tag.
    ScintillaCalls(bare).setStyleFore(1, m_form->TextTagColor);

    PaintWatch watch(editor);
    PaintWatch bareWatch(bare);
    Timings ours;
    Timings floor;
    for (int run = 0; run < runs; ++run) {
        // Emptying is not part of an open, so it stays outside the timed call. It also keeps the
        // floor right, as handOver needs an empty document.
        clearDocument(editor);
        ours.time([&] {
            editor.LoadFile(page.path);
            m_form->RecolorAll();
            watch.repaint();
        });
        clearDocument(bare);
        floor.time([&] {
            handOver(bare, utf8, styles);
            bareWatch.repaint();
        });
    }
    // Done after the timing, so that the check can read the style at the html tag even if that
    // place was out of view. The index into the text serves as a byte position because only ASCII
    // comes before the tag.
    editor.ensureStyled();
    if (watch.missed() || bareWatch.missed() || editor.TextLength() != page.text.size()
        || ruleStyleAt(editor, page.text.indexOf(u"<html")) != 1)
        m_table.addWarning(u"the loaded page was not all there, colored and painted"_qs);
    const double goal = floorRatio > 0 ? floor.median() * floorRatio : goalMs;
    const QString goalText = floorRatio > 0
        ? u"<= %1 x floor (%2 ms)"_qs.arg(QString::number(floorRatio), milliseconds(goal))
        : u"<= %1 ms"_qs.arg(goalMs);
    m_table.add({ u"open: LoadFile + RecolorAll + paint, warm"_qs, page.label, timing(ours),
                  goalText, timing(floor), ratio(ours, floor), verdict(ours.median() <= goal) });
    if (floorRatio > 0)
        m_table.addNote(u"floor: bare QScintilla given the same UTF-8 text and precomputed styles "
                        "(no read, no decode), painted"_qs);
    return floor.median();
}

// Starts a fresh process for each run, because only the first open in a process is cold, and pools
// what they report. There is no cold floor: the goal is the warm floor times 1.6, so a warm floor
// of 50 ms allows 80 ms, the same as for the warm open.
void Measurements::coldOpen(const Page &page, double warmFloorMs)
{
    Timings cold;
    for (int i = 0; i < kColdRuns; ++i) {
        const ChildProcess::Result result
            = ChildProcess::run({ u"cold-open"_qs, m_folder, page.path },
                                ChildProcess::Display::Offscreen, kChildTimeoutMs);
        addWarnings(m_table, result, u"cold open"_qs);
        const Timings run = result.timings.value(u"cold-open"_qs);
        for (const double value : run.values())
            cold.add(value);
    }
    const double goal = warmFloorMs * kLoadFloorRatio10;
    m_table.add({ u"open, cold: the first of a fresh process"_qs,
                  page.label,
                  timing(cold),
                  u"<= 1.6 x warm floor (%1 ms)"_qs.arg(milliseconds(goal)),
                  {},
                  {},
                  verdict(cold.median() <= goal) });
}

// Times the conversion alone, without the clipboard or a paint, on the page's text and the
// window's current tag coloring.
void Measurements::rtfMake()
{
    QByteArray rtf;
    Timings ours;
    for (int run = 0; run < kRtfRuns; ++run)
        ours.time([&] { rtf = RtfMake(m_page1.text, m_form->tagColoring()); });
    // Checks only the opening and the last brace, which shows that the output is complete but not
    // that its content is right.
    if (!rtf.startsWith("{\\rtf") || !rtf.endsWith('}'))
        m_table.addWarning(u"RtfMake gave no complete document"_qs);
    m_table.add({ u"RtfMake"_qs,
                  m_page1.label,
                  timing(ours),
                  u"<= 25 ms"_qs,
                  {},
                  {},
                  verdict(ours.median() <= kRtfGoalMs) });
    // Characters here are UTF-16 units. The cast keeps the fraction that an integer division would
    // drop.
    m_table.addNote(u"RtfMake output: %1 bytes, %2 bytes per input character"_qs.arg(
        QString::number(rtf.size()),
        QString::number(double(rtf.size()) / m_page1.text.size(), 'f', 2)));
}

// Pastes text whose RTF is already on this process's own clipboard, so neither a conversion nor
// another program's answer is in the time. That is why the row has no goal.
void Measurements::inProcessPaste()
{
    RichTextBox &editor = *m_form->RichTextBox1;
    // The text and its RTF as another window's conversion leaves them.
    auto *copied = new QMimeData;
    copied->setText(m_page1.text);
    copied->setData(u"text/rtf"_qs, RtfMake(m_page1.text, m_form->tagColoring()));
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(copied);
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    // Checked before timing, because without the RTF the paste would not be the one that the row
    // names.
    if (!RichTextMime::hasRtf(clipboard) || RichTextMime::text(clipboard) != m_page1.text)
        m_table.addWarning(u"the clipboard does not hold the page's text and RTF"_qs);
    // The page's own line ending, so that the pasted text reads back the same.
    editor.setEolMode(QsciScintilla::EolWindows);
    PaintWatch watch(editor);
    Timings ours;
    for (int run = 0; run < kPasteRuns; ++run) {
        // Each run pastes into an empty document, which also lets the comparison after the loop
        // expect exactly one copy of the text.
        clearDocument(editor);
        ours.time([&] {
            editor.paste();
            watch.repaint();
        });
    }
    if (watch.missed())
        m_table.addWarning(u"the pasted text was not painted"_qs);
    if (editor.Text() != m_page1.text)
        m_table.addWarning(
            u"the pasted text differs from the copied one (%1 of %2 characters)"_qs.arg(
                QString::number(editor.TextLength()), QString::number(m_page1.text.size())));
    m_table.add({ u"paste() of a ready RTF, in-process clipboard"_qs,
                  m_page1.label,
                  timing(ours),
                  u"info: not what the user waits for"_qs,
                  {},
                  {},
                  u"info"_qs });
}

// Leaves the work to a child under its own X server, where xclip can own the selection as a
// separate program. If either tool is missing, one warning takes the place of all these rows.
void Measurements::realClipboard()
{
    if (QStandardPaths::findExecutable(u"xvfb-run"_qs).isEmpty()
        || QStandardPaths::findExecutable(u"xclip"_qs).isEmpty()) {
        m_table.addWarning(u"the real clipboard rows need xvfb-run and xclip"_qs);
        return;
    }
    const ChildProcess::Result result = ChildProcess::run(
        { u"x11"_qs, m_folder, m_page1.path }, ChildProcess::Display::Xvfb, kChildTimeoutMs);
    addWarnings(m_table, result, u"real clipboard"_qs);
    // A name that the child did not report gives empty timings. The verdicts below test for that
    // first, so that a missing figure cannot count as a goal met.
    const auto figure = [&](const char *name) {
        return result.timings.value(QLatin1String(name));
    };
    // One floor serves the three paste rows: a plain paste of the same text that took 40 ms lets
    // each of them take 80.
    const Timings floor = figure("shift-insert");
    const auto pasteRow = [&](const QString &what, const Timings &ours) {
        m_table.add(
            { what, m_page1.label, timing(ours), u"<= 2 x floor"_qs, timing(floor),
              ratio(ours, floor),
              verdict(!ours.isEmpty() && ours.median() <= floor.median() * kPasteFloorRatio) });
    };
    pasteRow(u"real Ctrl+V of another program's text, until painted"_qs, figure("ctrlv"));
    pasteRow(u"  the same, cold: the first paste of a fresh process"_qs, figure("ctrlv-cold"));
    pasteRow(u"real Ctrl+V of another program's RTF of the same text"_qs,
             figure("ctrlv-foreign-rtf"));
    m_table.addNote(u"under xvfb-run, xclip holding the text; floor: Shift+Insert of the same "
                    "text (a plain paste, no conversion), same process, interleaved"_qs);
    // Typing an a is the peer because it is the same work without the key v: 10 ms for an a allows
    // 13 ms for a v.
    const Timings v = figure("type-v");
    const Timings a = figure("type-a");
    m_table.add({ u"typing v, another program holding the text, until painted"_qs, m_page1.label,
                  timing(v), u"<= 1.3 x typing a"_qs, timing(a), ratio(v, a),
                  verdict(!v.isEmpty() && v.median() <= a.median() * kVKeyRatio) });
    const Timings afterV = figure("stopped-owner-after-v");
    const Timings afterA = figure("stopped-owner-after-a");
    m_table.add({ u"typing after v, the clipboard owner stopped, until painted"_qs, m_page1.label,
                  timing(afterV), u"<= 1.3 x typing a"_qs, timing(afterA), ratio(afterV, afterA),
                  verdict(!afterV.isEmpty() && afterV.median() <= afterA.median() * kVKeyRatio) });
    m_table.addNote(u"stopped owner: xclip holding the text, then SIGSTOP; a v (or an a, the "
                    "peer), the event loop once, and a second key until painted"_qs);
    // Judges the slowest run, not the median: one paste of 600 ms among quick ones misses the goal
    // of 500. There is no floor, so the peer and ratio cells stay empty.
    const auto brokenRow = [&](const QString &what, const char *name) {
        const Timings held = figure(name);
        m_table.add({ what,
                      u"short"_qs,
                      timing(held),
                      u"<= %1 ms"_qs.arg(kBrokenOwnerMs),
                      {},
                      {},
                      verdict(!held.isEmpty() && held.max() <= kBrokenOwnerMs) });
    };
    brokenRow(u"Ctrl+V, owner never hands the text over, until painted"_qs, "broken-owner-silent");
    brokenRow(u"Ctrl+V, owner exits when asked for the text, until painted"_qs,
              "broken-owner-exits");
    brokenRow(u"Ctrl+V, owner begins INCR then exits, until painted"_qs, "broken-owner-incr-exits");
    brokenRow(u"Ctrl+V, owner trickles a byte per 50 ms, until painted"_qs, "broken-owner-trickle");
    m_table.addNote(u"broken owners: tests/selection_owner.py, answering TARGETS at once, a "
                    "fresh one for each Ctrl+V; the goal holds for the slowest run"_qs);
}

// Gives a plain editor the main editor's font and outer size, and no margins, so that both lay out
// and paint a like amount of text. It reads m_form, which must be alive, and returns once the peer
// is exposed and its events are handled.
void Measurements::configurePeer(QsciScintilla &peer) const
{
    const RichTextFont font = m_form->RichTextBox1->Font();
    peer.setUtf8(true);
    const ScintillaCalls sci(peer);
    sci.setMarginCount(0);
    sci.setStyleFont(QsciScintillaBase::STYLE_DEFAULT, font.Name.toUtf8());
    // Scintilla takes fractional sizes in hundredths of a point, so 10.5 pt is passed as 1050.
    // Rounding comes after the multiplication, or the half point would be lost.
    sci.setStyleSizeFractional(
        QsciScintillaBase::STYLE_DEFAULT,
        long(qRound(font.Size * int(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER))));
    peer.resize(m_form->RichTextBox1->size());
    peer.show();
    if (!QTest::qWaitForWindowExposed(&peer))
        qFatal("zelk_bench: the QScintilla editor it is compared with was never shown");
    QCoreApplication::processEvents();
}

// Only one key in a process can be the first, so each run starts a new one. The first keys are
// pooled as they come, while the later keys of a run are reduced to their median, so that a run
// weighs the same on both sides.
void Measurements::firstKeyPress()
{
    // A real display where there is one: the first key there also starts the input method.
    const bool x11 = !QStandardPaths::findExecutable(u"xvfb-run"_qs).isEmpty();
    const ChildProcess::Display display
        = x11 ? ChildProcess::Display::Xvfb : ChildProcess::Display::Offscreen;
    Timings first;
    Timings later;
    for (int run = 0; run < kColdRuns; ++run) {
        const ChildProcess::Result result
            = ChildProcess::run({ u"first-keys"_qs, m_folder }, display, kChildTimeoutMs);
        addWarnings(m_table, result, u"first key press"_qs);
        const Timings firstOfRun = result.timings.value(u"first-key"_qs);
        for (const double value : firstOfRun.values())
            first.add(value);
        later.add(result.timings.value(u"later-keys"_qs).median());
    }
    m_table.add({ u"first key press after start, until painted"_qs, u"empty"_qs, timing(first),
                  u"<= 1.5 x later keys"_qs, timing(later), ratio(first, later),
                  verdict(!first.isEmpty() && first.median() <= later.median() * kFirstKeyRatio) });
    m_table.addNote(
        u"peer: the median of the ten keys typed after it, in the same fresh process"_qs);
}

// One child does all the work for a page size and is told how large the single line must be, which
// page to compare with and how often to run. The goals for opening and for keys come from the
// caller; those for pasting and scrolling come from peers timed in the same child.
void Measurements::longLine(const Page &manyLines, double openGoalMs, double keyGoalMs, int runs)
{
    const ChildProcess::Result result
        = ChildProcess::run({ u"long-line"_qs, m_folder, QString::number(manyLines.fileBytes),
                              manyLines.path, QString::number(runs) },
                            ChildProcess::Display::Offscreen, kChildTimeoutMs);
    addWarnings(m_table, result, u"single line"_qs);
    const auto figure = [&](const char *name) {
        return result.timings.value(QLatin1String(name));
    };
    const auto row = [&](const QString &what, const Timings &ours, double goal,
                         const QString &goalText, const Timings &peer) {
        m_table.add({ what, manyLines.label, timing(ours), goalText, timing(peer),
                      ratio(ours, peer), verdict(!ours.isEmpty() && ours.median() <= goal) });
    };
    row(u"single line, no tags: open + paint"_qs, figure("open"), openGoalMs,
        u"<= %1 ms (many-line open)"_qs.arg(milliseconds(openGoalMs)), {});
    const Timings plain = figure("plain-paste-many");
    // The peer is a plain paste of the page with many lines: 30 ms for that allows 60 ms for the
    // converted paste of the single line.
    row(u"single line, no tags: Ctrl+V + paint"_qs, figure("paste"),
        plain.median() * kPasteFloorRatio, u"<= 2 x plain paste of the page"_qs, plain);
    row(u"single line, no tags: key at its end"_qs, figure("key-end"), keyGoalMs,
        u"<= %1 ms (many-line key)"_qs.arg(milliseconds(keyGoalMs)), {});
    const Timings scrollMany = figure("scroll-end-many");
    // Twice the page's own scroll, but never stricter than 16 ms: a page that takes 6 ms gives a
    // goal of 16, one that takes 10 ms a goal of 20.
    const double scrollGoal = std::max(kKeyGoalMs, scrollMany.median() * 2);
    row(u"single line, no tags: End (scroll to its end)"_qs, figure("scroll-end"), scrollGoal,
        u"<= %1 ms (max 16, 2 x page Ctrl+End)"_qs.arg(milliseconds(scrollGoal)), scrollMany);
    m_table.addNote(u"single line: Japanese prose and ASCII words of the sample page's size, "
                    "one line, no tag character; Ctrl+V converts text copied in-process"_qs);
}

// Types at the start, middle and end of a freshly loaded page, with goalsMs in that order. Returns
// the program's median at the end, which run() turns into the long line's key goal.
double Measurements::keyPresses(const Page &page, const std::array<double, 3> &goalsMs)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    loadAndRecolor(page);
    QsciScintilla peer;
    configurePeer(peer);
    // Copies the default style's font and size to all styles, so it has to come after
    // configurePeer has set them.
    ScintillaCalls(peer).styleClearAll();
    peer.setText(page.text);

    const QString places[] = { u"start"_qs, u"middle"_qs, u"end"_qs };
    QStringList ownWork;
    bool missedByTheWidget = false;
    double endMedian = 0;
    for (int i = 0; i < 3; ++i) {
        // Read again for each place, because the keys typed at the earlier places have made the
        // text longer.
        const int length = editor.TextLength();
        const KeyResult result = keyPressesAt(peer, i == 0 ? 0 : i == 1 ? length / 2 : length);
        const double goal = goalsMs[i];
        m_table.add({ u"key press + coloring + paint, caret at "_qs + places[i], page.label,
                      timing(result.ours), u"<= %1 ms"_qs.arg(goal), timing(result.peer),
                      ratio(result.ours, result.peer), verdict(result.ours.median() <= goal) });
        // Overwritten at each place, so the value left after the loop is that of the end.
        endMedian = result.ours.median();
        ownWork << u"%1 %2"_qs.arg(places[i],
                                   milliseconds(result.ours.median() - result.peer.median()));
        // True when a goal is missed but the plain widget is about as slow. With a goal of 2 ms
        // and a peer at 2.5 ms, 2.8 ms counts, being within 1.2 x 2.5 = 3 ms, while 3.2 ms would
        // be the program's own cost.
        missedByTheWidget |= result.ours.median() > goal
            && result.ours.median() <= result.peer.median() * kSameAsPeer;
    }
    m_table.addNote(u"peer: a plain QsciScintilla with the same text and caret; ours - peer: "_qs
                    + ownWork.join(u", "));
    if (missedByTheWidget)
        m_table.addNote(u"missed by the widget itself: the plain one takes as long"_qs);
    return endMedian;
}

// Both editors must hold the same text on entry. They get the same keys, so this still holds on
// return, and the next place can be measured with the same peer.
Measurements::KeyResult Measurements::keyPressesAt(QsciScintilla &peer, int position)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    editor.setSelStart(position);
    // The start is set in the editor's own units and then handed to the peer as Scintilla's byte
    // position, which fits because the texts are equal.
    ScintillaCalls(peer).gotoPos(ScintillaCalls(editor).currentPos());
    QCoreApplication::processEvents();

    // The same key to both editors in turn; text and tag characters
    // alternate, a tag character last.
    PaintWatch oursPainted(editor);
    PaintWatch peerPainted(peer);
    KeyResult result;
    for (int press = 0; press < kKeyPresses; ++press) {
        // Even presses type a and odd ones <. With 20 presses the last is number 19, a <, so the
        // text before the caret ends in a<, as the check below expects; an odd number of presses
        // would break it.
        const char key = press % 2 ? '<' : 'a';
        result.ours.time([&] {
            QTest::keyClick(&editor, key);
            oursPainted.paintPending();
        });
        // Handles what the key left behind before the other editor's turn, so that its time does
        // not include this editor's work.
        QCoreApplication::processEvents();
        result.peer.time([&] {
            QTest::keyClick(&peer, key);
            peerPainted.paintPending();
        });
        QCoreApplication::processEvents();
    }
    if (oursPainted.missed() || peerPainted.missed())
        m_table.addWarning(u"a key press was not painted"_qs);

    const ScintillaCalls sci(editor);
    const long caret = sci.currentPos();
    const auto charAt = [&](long at) {
        return sci.charAt(at);
    };
    // Both characters are ASCII, so one step back in bytes is one character. The < must have the
    // tag style 1 and the a before it the text style 0, which shows that the tag color did not
    // spread to its neighbor.
    if (charAt(caret - 1) != '<' || ruleStyleAt(editor, caret - 1) != 1 || charAt(caret - 2) != 'a'
        || ruleStyleAt(editor, caret - 2) != 0)
        m_table.addWarning(u"typed characters did not take their colors"_qs);
    return result;
}
