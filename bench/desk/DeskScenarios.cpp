/*
 * Times how long editors take to answer key presses, pastes, file opens and starts, and judges
 * zelk's medians against its peers' or against fixed limits. Each scenario asks the row filter
 * first, drives the programs through the X display and takes its times from the window changes
 * that the damage watch reads. Timings are gathered under the program's name and become table
 * rows, while rounds without a change are counted and reported as warnings with their row. The 10
 * MB scenario must run before the 100 MB key scenario, whose goal is made from its figure.
 */
#include "DeskScenarios.h"

#include "Cells.h"
#include "ClipboardOwner.h"
#include "DamageWatch.h"
#include "DeskDisplay.h"
#include "ResultTable.h"
#include "RowFilter.h"
#include "SamplePage.h"

#include <QDir>
#include <QFileInfo>

using namespace Cells;
using Kind = DeskProgram::Kind;

namespace {

constexpr int kKeyRounds = 15;
constexpr int kLargestKeyRounds = 7;
constexpr int kHoldRounds = 5;
constexpr int kHoldRepeats = 60;
// One repeat every 33.3 ms, so the 60 repeats of a round hold the key for about two seconds.
constexpr double kRepeatMs = 1000.0 / 30;
constexpr int kPasteRounds = 5;
constexpr int kOpenRuns = 3;
constexpr int kStartupRuns = 5;

// Longer than a caret's blink takes (Qt's 500 ms, GTK's 600 ms).
constexpr int kBlinkMs = 700;
constexpr int kAfterBlinkMs = 30;
// Shorter than a blink: a window quiet so long has painted what it had.
constexpr int kQuietMs = 150;
// Well below the pause between two caret blinks, so that a program whose caret blinks can still be
// found idle.
constexpr int kIdleMs = 100;
constexpr int kSettleTimeoutMs = 60'000;
constexpr int kKeyTimeoutMs = 20'000;
constexpr int kWindowTimeoutMs = 180'000;
constexpr int kHoldTimeoutMs = 60'000;

// The ratios bound zelk's median divided by the peer's: at 1.3, zelk may take 6.5 ms where the
// peer takes 5 ms. The limits in milliseconds hold whatever the peers do.
constexpr double kEmptyRatio = 1.3;
constexpr double kPageRatio = 1.5;
constexpr double kDeepLimitMs = 16;
constexpr double kHoldLimitMs = 50;
constexpr double kLargestRatio = 2;
constexpr double kPasteRatio = 1.2;
constexpr double kOpenRatio = 1.2;
constexpr double kStartupRatio = 1.2;

// Where every program's window is put, so that each paints the same area.
const QRect kFrame(0, 0, 1240, 960);

// The blue of the start page's heading, which only the preview shows.
constexpr quint32 kStartPageBlue = 0x0000c0;

const QString kZelk = u"zelk"_qs;
const QString kGeany = u"geany"_qs;
const QString kKwrite = u"kwrite"_qs;

// Rounds step through these by remainder, so round 9 types "a" again and no two rounds in a row
// type the same letter.
const char *const kLetters[] = { "a", "s", "d", "f", "g", "h", "j", "k", "l" };

QString megabytes(qsizetype size)
{
    return u"%1 MB"_qs.arg(size);
}

// None means that the program has no timed round, which keeps a missing figure apart from a fast
// one.
std::optional<double> medianOf(const QMap<QString, Timings> &timings, const QString &name)
{
    const Timings found = timings.value(name);
    if (found.isEmpty())
        return std::nullopt;
    return found.median();
}

} // namespace

DeskScenarios::DeskScenarios(DeskDisplay &display, const QString &zelkFolder,
                             const QString &pageFolder, const RowFilter &filter, ResultTable &table)
    : m_display(display)
    , m_zelkFolder(zelkFolder)
    , m_pageFolder(pageFolder)
    , m_filter(filter)
    , m_table(table)
{
}

DeskScenarios::~DeskScenarios() = default;

std::unique_ptr<DeskProgram> DeskScenarios::program(Kind kind) const
{
    return std::make_unique<DeskProgram>(kind, m_zelkFolder);
}

QList<Kind> DeskScenarios::allPrograms() const
{
    return { Kind::Zelk, Kind::Geany, Kind::Kwrite };
}

// Makes each size once and hands the same file to every later scenario, so all programs read the
// same bytes. The size is in binary megabytes: 10 becomes 10 << 20 = 10,485,760. The note about
// the page is therefore added once as well.
QString DeskScenarios::page(qsizetype size)
{
    if (const QString found = m_pages.value(size); !found.isEmpty())
        return found;
    const QString path = QDir(m_pageFolder).filePath(u"page-%1mb.html"_qs.arg(size));
    const qint64 bytes = SamplePage::write(SamplePage::make(size << 20), path);
    m_table.addNote(u"%1 page: %2 bytes of code page 932, CR LF (%3)"_qs.arg(
        megabytes(size), QString::number(bytes), QFileInfo(path).fileName()));
    m_pages.insert(size, path);
    return path;
}

// Hands back a program that shows path, has the common frame and the focus, and has settled, so
// that the first key can be timed at once. The session owns the process: when it goes out of scope
// the program is killed. Without a window the process ends here too, and the caller skips this
// program.
std::optional<DeskScenarios::Session> DeskScenarios::open(Kind kind, const QString &path)
{
    Session session { program(kind), 0, nullptr };
    if (!session.program->start(path))
        return std::nullopt;
    session.window = m_display.waitForWindow(session.program->pid(),
                                             session.program->titleFor(path), kWindowTimeoutMs);
    if (!session.window) {
        m_table.addWarning(u"%1 showed no window with %2"_qs.arg(
            session.program->name(), path.isEmpty() ? u"a new document"_qs : path));
        return std::nullopt;
    }
    session.watch = std::make_unique<DamageWatch>(m_display, session.window);
    m_display.placeAndFocus(session.window, kFrame);
    settle(session);
    return session;
}

// A program that never falls idle is not given up: the wait's result is ignored and the key is
// timed anyway. With a caret that blinks every 500 ms, the 30 ms of quiet leave about 470 ms
// before the next blink. If nothing changes for 700 ms there is no blink to avoid.
void DeskScenarios::settle(Session &session)
{
    // A program still busy with the last key would change its window later.
    waitIdle(session, kSettleTimeoutMs);
    // A blinking caret changes the window twice a second: the key is
    // pressed right after a blink, so that the next comes long after it.
    if (session.watch->next(kBlinkMs))
        session.watch->lastBeforeQuiet(kAfterBlinkMs, kSettleTimeoutMs);
}

// Idle takes both signs in the same interval: no change of the window for 100 ms and no processor
// time used by the main thread. With ticks going 40, 43, 43 over two quiet intervals, the first is
// still busy and the second returns true. A change ends its interval early, and the ticks are then
// compared from there.
bool DeskScenarios::waitIdle(Session &session, int timeoutMs)
{
    const double deadline = DamageWatch::now() + timeoutMs;
    qint64 ticks = session.program->mainThreadTicks();
    while (DamageWatch::now() < deadline) {
        const bool changed = session.watch->next(kIdleMs).has_value();
        const qint64 later = session.program->mainThreadTicks();
        if (!changed && later == ticks)
            return true;
        ticks = later;
    }
    return false;
}

// Measures from just before the press to the first change read after it. Settling first empties
// the queue of reports, so an older change cannot be taken for the answer to this key.
std::optional<double> DeskScenarios::keyTime(Session &session, const char *key,
                                             const char *modifier)
{
    settle(session);
    const double pressed = DamageWatch::now();
    m_display.press(key, modifier);
    const std::optional<double> changed = session.watch->next(kKeyTimeoutMs);
    // Released only after the change has been read, so that the release cannot cause the change
    // being timed. It also comes before the check for a miss, or a key without an effect would
    // stay down for the rounds that follow.
    m_display.release(key, modifier);
    if (!changed)
        return std::nullopt;
    return *changed - pressed;
}

// For keys that only prepare a round. It goes through keyTime in order to return after the program
// has reacted, so that the preparation's own paint does not count for the next key. A key that
// changes nothing costs the whole key timeout and is not counted as a miss.
void DeskScenarios::tap(Session &session, const char *key, const char *modifier)
{
    keyTime(session, key, modifier);
}

void DeskScenarios::run()
{
    emptyDocument();
    endOfPage(1, u"a key at the end of a 1 MB page"_qs, kPageRatio);
    deepEdits();
    endOfLargestPage();
    largePaste();
    largeOpen();
    startup();
}

void DeskScenarios::emptyDocument()
{
    const QString row = u"a key in an empty document"_qs;
    if (!m_filter.wants(row))
        return;
    PerProgram timings;
    for (const Kind kind : allPrograms()) {
        std::optional<Session> session = open(kind, {});
        if (!session)
            continue;
        // Makes the entry before the first round, so that a peer whose rounds all miss still gets
        // its line in the table.
        Timings &times = timings[session->program->name()];
        for (int round = 0; round < kKeyRounds; ++round) {
            if (const std::optional<double> ms
                = keyTime(*session, kLetters[round % std::size(kLetters)]))
                times.add(*ms);
            else
                miss(row, session->program->name());
            // Back to empty for the next key.
            tap(*session, "BackSpace");
        }
    }
    addAgainstBestPeer(row, {}, timings, kEmptyRatio);
}

void DeskScenarios::endOfPage(qsizetype size, const QString &row, double ratioGoal)
{
    if (!m_filter.wants(row))
        return;
    const QString path = page(size);
    PerProgram timings;
    for (const Kind kind : allPrograms()) {
        std::optional<Session> session = open(kind, path);
        if (!session)
            continue;
        // Moves the caret to the end before the timing starts. The page is not restored between
        // rounds: the typed letters stay, which adds at most 15 characters.
        tap(*session, "End", "Control_L");
        Timings &times = timings[session->program->name()];
        for (int round = 0; round < kKeyRounds; ++round) {
            if (const std::optional<double> ms
                = keyTime(*session, kLetters[round % std::size(kLetters)]))
                times.add(*ms);
            else
                miss(row, session->program->name());
        }
    }
    addAgainstBestPeer(row, megabytes(size), timings, ratioGoal);
}

void DeskScenarios::deepEdits()
{
    const QString keyRow = u"a key at the end of a 10 MB page"_qs;
    const QString enterRow = u"Enter at the end of the 10 MB page"_qs;
    const QString backspaceRow = u"Backspace at the end of the 10 MB page"_qs;
    const QString deleteRow = u"Delete before the last character of the 10 MB page"_qs;
    const QString pasteRow = u"a paste of a word at the end of the 10 MB page"_qs;
    const QString holdRow
        = u"a key held down at the end of the 10 MB page (30 a second), last repeat until painted"_qs;
    const QString largestRow = u"a key at the end of a 100 MB page"_qs;
    // The 100 MB row's goal is zelk's figure here.
    const bool zelkKeyNeeded = m_filter.wants(largestRow);
    const bool anyWanted = std::ranges::any_of(
        QStringList { keyRow, enterRow, backspaceRow, deleteRow, pasteRow, holdRow },
        [this](const QString &row) { return m_filter.wants(row); });
    if (!anyWanted && !zelkKeyNeeded)
        return;
    const QString path = page(10);
    PerProgram key, enter, backspace, del, paste, hold;
    ClipboardOwner owner(m_display);
    for (const Kind kind : allPrograms()) {
        // When only the 100 MB row is wanted, zelk's key figure is all that is needed from here,
        // so the peers are not started.
        if (!anyWanted && kind != Kind::Zelk)
            continue;
        std::optional<Session> session = open(kind, path);
        if (!session)
            continue;
        const QString name = session->program->name();
        tap(*session, "End", "Control_L");
        const auto rounds = [&](const QString &row, PerProgram &timings, const auto &work) {
            // The key row is also timed, for zelk alone, when just the 100 MB row is wanted. It
            // then supplies that row's goal without a row of its own.
            if (!m_filter.wants(row) && !(row == keyRow && zelkKeyNeeded && kind == Kind::Zelk))
                return;
            for (int round = 0; round < kKeyRounds; ++round) {
                if (const std::optional<double> ms = work(round))
                    timings[name].add(*ms);
                else
                    miss(row, name);
            }
        };
        rounds(keyRow, key,
               [&](int round) { return keyTime(*session, kLetters[round % std::size(kLetters)]); });
        rounds(enterRow, enter, [&](int) { return keyTime(*session, "Return"); });
        // The letter typed first is the one that Backspace removes, so every round leaves the page
        // as long as it found it.
        rounds(backspaceRow, backspace, [&](int round) {
            tap(*session, kLetters[round % std::size(kLetters)]);
            return keyTime(*session, "BackSpace");
        });
        // Typing a letter and stepping back over it puts the caret in front of the page's last
        // character. Delete removes that letter, and the next round starts from the same text.
        rounds(deleteRow, del, [&](int round) {
            tap(*session, kLetters[round % std::size(kLetters)]);
            tap(*session, "Left");
            return keyTime(*session, "Delete");
        });
        if (m_filter.wants(pasteRow) && !owner.take("word ")) {
            m_table.addWarning(u"xclip did not take the clipboard"_qs);
        } else {
            // One take serves all 15 pastes, since xclip keeps answering until it is stopped. Each
            // paste leaves another "word " at the end of the page.
            rounds(pasteRow, paste, [&](int) { return keyTime(*session, "v", "Control_L"); });
        }
        owner.stop();
        if (m_filter.wants(holdRow)) {
            for (int round = 0; round < kHoldRounds; ++round) {
                if (const std::optional<double> ms = holdKey(*session))
                    hold[name].add(*ms);
                else
                    miss(holdRow, name);
            }
        }
    }
    // Stays unset when zelk has no timed key, and the 100 MB row then cannot meet its goal.
    if (!key.value(kZelk).isEmpty())
        m_zelkKey10 = key.value(kZelk).median();
    const QString size = megabytes(10);
    const QString goal = u"<= 16 ms"_qs;
    for (const auto &[row, timings] :
         { std::pair { keyRow, &key }, std::pair { enterRow, &enter },
           std::pair { backspaceRow, &backspace }, std::pair { deleteRow, &del },
           std::pair { pasteRow, &paste } }) {
        if (m_filter.wants(row))
            addAgainstLimit(row, size, *timings, kDeepLimitMs, goal);
    }
    if (m_filter.wants(holdRow))
        addAgainstLimit(holdRow, size, hold, kHoldLimitMs, u"<= 50 ms"_qs);
}

// Shows how far a program lags behind a held key: the time from the last repeat to the last change
// before the window falls idle. A program that keeps up gives about the time of a single key,
// while one that queues the repeats gives the time it needs to work them off.
std::optional<double> DeskScenarios::holdKey(Session &session)
{
    settle(session);
    const double start = DamageWatch::now();
    double lastPress = start;
    for (int repeat = 0; repeat < kHoldRepeats; ++repeat) {
        // Counted from the start and not from the previous press, so that delays do not add up:
        // repeat 3 is due at 100 ms even if repeat 2 went out late.
        const double due = start + repeat * kRepeatMs;
        // Waits on the watch instead of sleeping, so the reports are taken and re-armed while the
        // key is held. A change ends the wait early, hence the loop; the added 1 keeps a remainder
        // below a millisecond from becoming a wait of 0.
        while (DamageWatch::now() < due)
            session.watch->next(int(due - DamageWatch::now()) + 1);
        lastPress = DamageWatch::now();
        // The X server repeats a held key as press and release pairs.
        m_display.press("x");
        m_display.release("x");
    }
    // The last repeat is painted once the program has got to it and then
    // stopped changing its window: its last change before it fell idle.
    if (!waitIdle(session, kHoldTimeoutMs))
        return std::nullopt;
    const std::optional<double> last = session.watch->lastChange();
    // A last change older than the last press means that this repeat painted nothing, which counts
    // as a miss and not as a negative time.
    if (!last || *last < lastPress)
        return std::nullopt;
    return *last - lastPress;
}

void DeskScenarios::endOfLargestPage()
{
    const QString row = u"a key at the end of a 100 MB page"_qs;
    if (!m_filter.wants(row))
        return;
    std::optional<Session> session = open(Kind::Zelk, page(100));
    if (!session)
        return;
    tap(*session, "End", "Control_L");
    PerProgram timings;
    for (int round = 0; round < kLargestKeyRounds; ++round) {
        if (const std::optional<double> ms
            = keyTime(*session, kLetters[round % std::size(kLetters)]))
            timings[kZelk].add(*ms);
        else
            miss(row, kZelk);
    }
    session.reset();
    const Timings &ours = timings[kZelk];
    // Needs both figures: with a 10 MB median of 6 ms, a 100 MB median of up to 12 ms meets the
    // goal. Without the 10 MB figure the goal counts as not met.
    const bool met
        = !ours.isEmpty() && m_zelkKey10 && ours.median() <= *m_zelkKey10 * kLargestRatio;
    m_table.add({ row, megabytes(100), timing(ours), u"<= 2 x zelk's 10 MB figure (as peer)"_qs,
                  m_zelkKey10 ? milliseconds(*m_zelkKey10) : u"n/a"_qs,
                  m_zelkKey10 ? QString::number(ours.median() / *m_zelkKey10, 'f', 2) : QString(),
                  verdict(met) });
    warnMissing(row);
}

void DeskScenarios::largePaste()
{
    const QString row = u"a real Ctrl+V of 1 MB from another program, until painted"_qs;
    if (!m_filter.wants(row))
        return;
    const QByteArray text = SamplePage::make(qsizetype(1) << 20).toUtf8();
    ClipboardOwner owner(m_display);
    PerProgram timings;
    for (const Kind kind : allPrograms()) {
        std::optional<Session> session = open(kind, {});
        if (!session)
            continue;
        for (int round = 0; round < kPasteRounds; ++round) {
            // A new owner for every round, so that each paste fetches the text from a process that
            // has not served it before.
            if (!owner.take(text)) {
                m_table.addWarning(u"xclip did not take the clipboard"_qs);
                // Gives up the whole scenario: without the clipboard the other programs could not
                // paste either, so no row is added, not even for rounds already timed.
                return;
            }
            if (const std::optional<double> ms = keyTime(*session, "v", "Control_L"))
                timings[session->program->name()].add(*ms);
            else
                miss(row, session->program->name());
            owner.stop();
            // Empty again for the next round.
            tap(*session, "z", "Control_L");
        }
    }
    const std::optional<double> geany = medianOf(timings, kGeany);
    const Timings &ours = timings[kZelk];
    // Judged against geany alone. kwrite is timed too, but appears only in the peer lines.
    const bool met = !ours.isEmpty() && geany && ours.median() <= *geany * kPasteRatio;
    m_table.add({ row, megabytes(1), timing(ours), u"<= 1.2 x geany"_qs, timing(timings[kGeany]),
                  ratio(ours, timings[kGeany]), verdict(met) });
    addPeers(timings, megabytes(1));
    warnMissing(row);
}

// Runs one program from process start to the first paint of the file, and kills it on every way
// out, as the process belongs to this call. Nothing is settled or placed first, because that would
// add the bench's own waiting to the figure.
std::optional<double> DeskScenarios::timeOpen(Kind kind, const QString &path)
{
    const std::unique_ptr<DeskProgram> started = program(kind);
    const double start = DamageWatch::now();
    if (!started->start(path))
        return std::nullopt;
    // No title is asked for, so the first window that shows is taken and the watch is in place
    // before the file's name appears in the title.
    const XWindow window = m_display.waitForWindow(started->pid(), {}, kWindowTimeoutMs);
    if (!window)
        return std::nullopt;
    DamageWatch watch(m_display, window);
    const QString name = started->titleFor(path);
    while (!m_display.title(window).contains(name)) {
        if (DamageWatch::now() - start > kWindowTimeoutMs)
            return std::nullopt;
        // Serves as the pause between two looks at the title, and also takes the reports of paints
        // that came before the name, so that they are not left over for the final wait.
        watch.next(5);
    }
    // The text is painted once the window shows the file's name: the first
    // change after that.
    const std::optional<double> painted = watch.next(kWindowTimeoutMs);
    if (!painted)
        return std::nullopt;
    return *painted - start;
}

void DeskScenarios::largeOpen()
{
    const QString row = u"opening a 100 MB page, process start with the file until painted"_qs;
    if (!m_filter.wants(row))
        return;
    const QString path = page(100);
    PerProgram timings;
    // In turns, so that both see the same state of the machine.
    for (int run = 0; run < kOpenRuns; ++run) {
        for (const Kind kind : { Kind::Zelk, Kind::Kwrite }) {
            // A miss covers every way to fail: no process, no window, no file name in the title or
            // no paint after it. The program made only for its name is never started.
            if (const std::optional<double> ms = timeOpen(kind, path))
                timings[program(kind)->name()].add(*ms);
            else
                miss(row, program(kind)->name());
        }
    }
    const Timings &ours = timings[kZelk];
    const Timings &kwrite = timings[kKwrite];
    const bool met
        = !ours.isEmpty() && !kwrite.isEmpty() && ours.median() <= kwrite.median() * kOpenRatio;
    m_table.add({ row, megabytes(100), timing(ours), u"<= 1.2 x kwrite"_qs, timing(kwrite),
                  ratio(ours, kwrite), verdict(met) });
    addPeers(timings, megabytes(100));
    warnMissing(row);
}

void DeskScenarios::startup()
{
    const QString row = u"start-up until the editor is painted and takes a key"_qs;
    if (!m_filter.wants(row))
        return;
    PerProgram timings;
    PerProgram previews;
    // These differ from one another by one step each: the editor alone, the same with the engine
    // linked, and the same with a web view made. Subtracting neighbours gives the cost of each
    // step.
    const QList<Kind> bare { Kind::BareEditor, Kind::BareEditorEngineLinked,
                             Kind::BareEditorAndPreview };
    // In turns, so that all see the same state of the machine.
    for (int run = 0; run < kStartupRuns; ++run) {
        for (const Kind kind : allPrograms() + bare)
            if (!timeStartup(kind, timings, previews))
                miss(row, program(kind)->name());
    }
    // The map holds the bare windows' times as well, but the comparison looks up only zelk, geany
    // and kwrite, so they cannot become the best peer.
    addAgainstBestPeer(row, {}, timings, kStartupRatio);
    const QString zelkPreview = u"  zelk: until the preview's start page is painted"_qs;
    m_table.add({ zelkPreview, {}, timing(previews.value(kZelk)), {}, {}, {}, {} });
    for (const Kind kind : bare) {
        const QString name = program(kind)->name();
        m_table.add({ u"  %1: until it takes a key"_qs.arg(name),
                      {},
                      timing(timings.value(name)),
                      {},
                      {},
                      {},
                      {} });
    }
    const QString withView = program(Kind::BareEditorAndPreview)->name();
    m_table.add({ u"  %1: until the start page is painted"_qs.arg(withView),
                  {},
                  timing(previews.value(withView)),
                  {},
                  {},
                  {},
                  {} });
    const std::optional<double> ours = medianOf(timings, kZelk);
    const std::optional<double> ourPage = medianOf(previews, kZelk);
    const std::optional<double> alone = medianOf(timings, program(Kind::BareEditor)->name());
    const std::optional<double> linked
        = medianOf(timings, program(Kind::BareEditorEngineLinked)->name());
    const std::optional<double> viewed = medianOf(timings, withView);
    // Differences of medians, not medians of differences: with 80 ms alone and 130 ms linked, the
    // engine's share is given as 50 ms. A note is left out when one of its figures is missing.
    if (ours && alone && linked) {
        m_table.addNote(u"the web engine's share of zelk's start-up until it takes a key: %1 ms "
                        "of %2 ms, what linking Qt WebEngine costs a program before any of its "
                        "code runs (the bare window with the engine linked less the one without); "
                        "zelk makes its web view only after its first paint"_qs.arg(
                            milliseconds(*linked - *alone), milliseconds(*ours)));
    }
    if (linked && viewed) {
        m_table.addNote(u"a web view made before the window is shown costs %1 ms more until "
                        "the window takes a key (the bare window with a web view less the one with "
                        "the engine linked alone)"_qs.arg(milliseconds(*viewed - *linked)));
    }
    if (ours && ourPage) {
        m_table.addNote(u"zelk's start page is painted %1 ms after zelk takes a key (medians of "
                        "the same runs)"_qs.arg(milliseconds(*ourPage - *ours)));
    }
}

// Times one start up to the paint of a first key and, for the two programs with a start page, up
// to that page's paint. The result tells only whether the key was painted.
bool DeskScenarios::timeStartup(Kind kind, PerProgram &timings, PerProgram &previews)
{
    const std::unique_ptr<DeskProgram> started = program(kind);
    const double start = DamageWatch::now();
    if (!started->start({}))
        return false;
    const XWindow window
        = m_display.waitForWindow(started->pid(), started->titleFor({}), kWindowTimeoutMs);
    if (!window)
        return false;
    DamageWatch watch(m_display, window);
    // Only the focus is asked for, not the common frame, since moving the window would cause
    // paints of the bench's making. The key needs the focus to reach this window.
    m_display.focus(window);
    // The window's first paint may have come before the watch.
    watch.next(kQuietMs);
    // Pressed without settling, as the time the program needs before it can take a key is part of
    // what is measured.
    m_display.press("x");
    const std::optional<double> painted = watch.next(kKeyTimeoutMs);
    m_display.release("x");
    if (!painted)
        return false;
    timings[started->name()].add(*painted - start);
    if (kind != Kind::Zelk && kind != Kind::BareEditorAndPreview)
        return true;
    // The web view is the left pane in both.
    const QRect geometry = m_display.geometry(window);
    // Two fifths of the width, 496 of 1240 pixels, keep the search inside the left pane, so that
    // blue text in the editor is not taken for the heading.
    const QRect left(0, 0, geometry.width() * 2 / 5, geometry.height());
    while (!m_display.shows(window, left, kStartPageBlue)) {
        // The area is looked at again only after a change, as an unchanged window cannot have
        // gained the colour. If the page never shows, the start still counts, because its key time
        // is already recorded; only the preview figure is missing.
        if (!watch.next(kKeyTimeoutMs))
            return true;
    }
    // Takes the time at which the last change was read and not the present time, which leaves out
    // the copying and searching of the picture.
    previews[started->name()].add(*watch.lastChange() - start);
    return true;
}

// The best peer is the one with the lower median, geany on a tie, or the only one with a figure.
// With geany at 4 ms, kwrite at 6 ms and a ratio of 1.5, zelk meets the goal up to 6 ms. With no
// figure for zelk or for any peer, the goal is not met.
void DeskScenarios::addAgainstBestPeer(const QString &row, const QString &size,
                                       const PerProgram &timings, double ratioGoal)
{
    const Timings ours = timings.value(kZelk);
    const std::optional<double> geany = medianOf(timings, kGeany);
    const std::optional<double> kwrite = medianOf(timings, kKwrite);
    QString best;
    if (geany && (!kwrite || *geany <= *kwrite))
        best = kGeany;
    else if (kwrite)
        best = kKwrite;
    const Timings peer = timings.value(best);
    const bool met
        = !ours.isEmpty() && !peer.isEmpty() && ours.median() <= peer.median() * ratioGoal;
    m_table.add({ row, size, timing(ours),
                  u"<= %1 x best peer (%2)"_qs.arg(QString::number(ratioGoal),
                                                   best.isEmpty() ? u"none"_qs : best),
                  timing(peer), ratio(ours, peer), verdict(met) });
    addPeers(timings, size);
    warnMissing(row);
}

// The verdict depends on zelk's median and limitMs alone; the peer's figure and the ratio are
// there for comparison. The goal text is only shown, so it has to be kept in step with limitMs by
// the caller.
void DeskScenarios::addAgainstLimit(const QString &row, const QString &size,
                                    const PerProgram &timings, double limitMs, const QString &goal)
{
    const Timings ours = timings.value(kZelk);
    const std::optional<double> geany = medianOf(timings, kGeany);
    const std::optional<double> kwrite = medianOf(timings, kKwrite);
    const QString best = geany && (!kwrite || *geany <= *kwrite) ? kGeany : kKwrite;
    const Timings peer = timings.value(best);
    const bool met = !ours.isEmpty() && ours.median() <= limitMs;
    m_table.add({ row, size, timing(ours), goal + u" (peer: best of geany, kwrite)"_qs,
                  timing(peer), ratio(ours, peer), verdict(met) });
    addPeers(timings, size);
    warnMissing(row);
}

// Adds a line for each peer that has an entry, without goal or verdict. A peer that was not part
// of the scenario, as geany in the 100 MB open, gets none.
void DeskScenarios::addPeers(const PerProgram &timings, const QString &size)
{
    for (const QString &name : { kGeany, kKwrite }) {
        if (timings.contains(name))
            m_table.add(
                { u"  peer: "_qs + name, size, timing(timings.value(name)), {}, {}, {}, {} });
    }
}

// Both lookups create what is missing, so the first miss counts from 0. The row's text is the key
// and must be the same one that warnMissing is given later.
void DeskScenarios::miss(const QString &row, const QString &name)
{
    ++m_missed[row][name];
}

// Called after the row has been added. A row without misses yields an empty map and so no warning;
// otherwise there is one warning for each program that missed.
void DeskScenarios::warnMissing(const QString &row)
{
    const QMap<QString, int> missed = m_missed.value(row);
    for (auto it = missed.begin(); it != missed.end(); ++it) {
        m_table.addWarning(u"%1: %2 rounds of %3 went without a change of its window"_qs.arg(
            row, QString::number(it.value()), it.key()));
    }
}
