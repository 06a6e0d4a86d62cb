#include "LiveScenarios.h"

#include "Browser.h"
#include "Cells.h"
#include "ChildProcess.h"
#include "Form1.h"
#include "LivePreviewWindow.h"
#include "Measurements.h"
#include "PaintWatch.h"
#include "ProcessTree.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "SamplePage.h"
#include "ScreenProbe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <functional>
#include <unistd.h>

using namespace Cells;

namespace {

constexpr double kTypingRatio = 1.1;
constexpr double kRefreshRatio = 1.2;
constexpr double kMemoryRatio = 1.2;
// The window's wait for a pause in typing.
constexpr int kWaitMs = 300;
constexpr int kPaintTimeoutMs = 300'000;
// What a refresh that comes at all takes at most, in this bench.
constexpr int kFirstRefreshTimeoutMs = 20'000;
constexpr int kSettleMs = 300;
// Keys 60 ms apart, as a quick typist's, in blocks of the window closed
// and open in turn: the window refreshes about once a second meanwhile.
constexpr int kTypingBlocks = 6;
constexpr int kKeysPerBlock = 50;
constexpr int kKeyGapMs = 60;
constexpr int kFewRefreshes = 10;
constexpr int kManyRefreshes = 1000;
// Time for the engine's collectors to run before the memory is read.
constexpr int kMemorySettleMs = 3000;
constexpr int kMemoryTimeoutMs = 1'800'000;

// A box the page's last element puts over its top left corner: it shows
// only once the whole page is parsed, laid out and painted. A refresh
// changes its color's first digit, f (magenta) or 0 (blue).
const QString kMarker = u"<div style=\"position:fixed;left:0;top:0;width:48px;height:48px;"
                        "background:#f0f\"></div>\r\n"_qs;
constexpr QRgb kMarkerColors[2] = { qRgb(0xff, 0, 0xff), qRgb(0, 0, 0xff) };
constexpr char kMarkerDigits[2] = { 'f', '0' };
const QPoint kMarkerCentre(24, 24);

int markerDigit(const QString &text)
{
    return int(text.lastIndexOf(u"background:#") + 12);
}

double millisecondsBetween(ScreenProbe::Clock::time_point from, ScreenProbe::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double averageOf(const Timings &timings)
{
    double sum = 0;
    for (const double value : timings.values())
        sum += value;
    return timings.isEmpty() ? 0 : sum / double(timings.values().size());
}

// The view the window shows its page in; its pages swap under one place.
QWebEngineView &shownView(LivePreviewWindow &window)
{
    for (QWebEngineView *view : window.findChildren<QWebEngineView *>()) {
        if (view->isVisible())
            return *view;
    }
    qFatal("zelk_bench: the live preview window shows no web view");
}

// In an event loop of its own, as the program's: no sleeps between events.
bool waitForRefresh(LivePreviewWindow &window, int timeoutMs)
{
    QSignalSpy refreshed(&window, &LivePreviewWindow::refreshed);
    return refreshed.wait(timeoutMs);
}

// The window as the user opens it, by its key, beside the main window;
// false when it shows no change of the text.
bool openWindow(Form1 &form, const std::function<void(const QString &)> &warn)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        qFatal("zelk_bench: the main window never became active");
    QTest::keyClick(form.RichTextBox1, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    LivePreviewWindow *window = form.livePreviewWindow();
    if (!window || !QTest::qWaitForWindowExposed(window))
        qFatal("zelk_bench: Ctrl+Alt+P showed no live preview window");
    window->move(form.frameGeometry().right() + 20, 0);
    window->resize(800, 700);
    // A key that it must show, then a second where the first was lost.
    for (int key = 0; key < 2; ++key) {
        form.RichTextBox1->setSelStart(form.RichTextBox1->TextLength());
        QTest::keyClick(form.RichTextBox1, Qt::Key_A);
        if (waitForRefresh(*window, kFirstRefreshTimeoutMs))
            return true;
        warn(u"a key after Ctrl+Alt+P was never shown (the window's foot: %1)"_qs.arg(
            window->footNote()));
    }
    return false;
}

// Types over the marker's digit: the next refresh shows the other color.
void typeMarkerColor(RichTextBox &editor, int digit, int color)
{
    editor.setSelStart(digit);
    editor.setSelLength(1);
    QTest::keyClick(&editor, kMarkerDigits[color]);
}

} // namespace

LiveScenarios::LiveScenarios(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
{
}

LiveScenarios::Page LiveScenarios::makePage(const QString &label, qsizetype cp932Bytes) const
{
    Page page;
    page.label = label;
    // Files of UTF-8 that say so, which the editor also reads as UTF-8: the
    // window and the file then show the same characters.
    page.text = SamplePage::make(cp932Bytes).replace(u"charset=Shift_JIS"_qs, u"charset=UTF-8"_qs);
    page.text.insert(page.text.lastIndexOf(u"</body>"), kMarker);
    for (int color = 0; color < 2; ++color) {
        QString text = page.text;
        text[markerDigit(text)] = QLatin1Char(kMarkerDigits[color]);
        const QByteArray utf8 = text.toUtf8();
        page.files[color]
            = QDir(m_folder).filePath(u"live-%1-%2.html"_qs.arg(cp932Bytes).arg(color));
        QFile file(page.files[color]);
        if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size())
            qFatal("zelk_bench: cannot write %s", qPrintable(page.files[color]));
        page.utf8Bytes = utf8.size();
    }
    return page;
}

void LiveScenarios::run(const QStringList &groups)
{
#ifndef NDEBUG
    m_table.addWarning(u"not a Release build: these numbers say nothing"_qs);
#endif
    // Settings and kept text of the bench's own, never the user's: the
    // window keeps its place in the user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_folder).filePath(u"config"_qs)));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(m_folder).filePath(u"data"_qs)));
    if (!ScreenProbe().isConnected()) {
        m_table.addWarning(u"the live preview rows need an X display of 24 bits (xvfb-run)"_qs);
        return;
    }
    // A group runs when named, or when none is and the row filter wants its row.
    const auto wanted = [this, &groups](const char *group, const QString &row) {
        return groups.isEmpty() ? m_table.wants(row) : groups.contains(QLatin1String(group));
    };
    const Page small = makePage(u"100 KB"_qs, 100'000);
    const Page page1 = makePage(u"1 MB"_qs, 1'000'000);
    if (wanted("typing",
               u"typing at the end, live preview window open (average of keys 60 ms apart)"_qs))
        typing(page1);
    if (wanted("refresh", u"live window: refresh start (the wait over) until painted"_qs)) {
        refreshes(small, 11);
        refreshes(page1, 7);
        refreshes(makePage(u"10 MB"_qs, 10'000'000), 3);
    }
    if (wanted("memory", u"memory of the process tree after 1000 refreshes (MB)"_qs))
        memory(small);
}

void LiveScenarios::typing(const Page &page)
{
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    QSignalSpy paneLoaded(form->WebBrowser1, &QWebEngineView::loadFinished);
    form->OpenAtStart(page.files[0]);
    // The preview pane loads the opened file too; its work is no key's.
    paneLoaded.wait(kFirstRefreshTimeoutMs);
    editor.setSelStart(editor.TextLength());
    PaintWatch watch(editor);
    Timings closed;
    Timings open;
    int refreshes = 0;
    for (int block = 0; block < kTypingBlocks; ++block) {
        const bool withWindow = block % 2;
        LivePreviewWindow *window = nullptr;
        QMetaObject::Connection counting;
        if (withWindow) {
            openWindow(*form, [this](const QString &text) { m_table.addWarning(text); });
            window = form->livePreviewWindow();
            counting
                = QObject::connect(window, &LivePreviewWindow::refreshed, [&] { ++refreshes; });
            editor.setFocus();
        }
        for (int key = 0; key < kKeysPerBlock; ++key) {
            (withWindow ? open : closed).time([&] {
                QTest::keyClick(&editor, Qt::Key_A);
                watch.paintPending();
                QCoreApplication::processEvents();
            });
            QTest::qWait(kKeyGapMs);
        }
        if (window) {
            QObject::disconnect(counting);
            window->close();
            QCoreApplication::processEvents();
        }
    }
    if (watch.missed())
        m_table.addWarning(u"a key typed beside the live preview window was not painted"_qs);
    // Beside a window that never refreshes, typing costs less than it should.
    const double ratio = averageOf(open) / averageOf(closed);
    m_table.add({ u"typing at the end, live preview window open (average of keys 60 ms apart)"_qs,
                  page.label, timing(open), u"<= 1.1 x window closed"_qs, timing(closed),
                  QString::number(ratio, 'f', 2),
                  refreshes == 0 ? u"MISSED (no refresh)"_qs : verdict(ratio <= kTypingRatio) });
    m_table.addNote(
        u"typing: the program's window, %1 keys a block, window closed and open (Ctrl+Alt+P) "
        "in turn, %2 blocks, %3 refreshes shown while typing; a key = QTest key event, its "
        "paint, the events it left; ratio of the averages"_qs.arg(QString::number(kKeysPerBlock),
                                                                  QString::number(kTypingBlocks),
                                                                  QString::number(refreshes)));
}

void LiveScenarios::refreshes(const Page &page, int runs)
{
    const auto form = Measurements::showMainWindow();
    RichTextBox &editor = *form->RichTextBox1;
    editor.LoadFile(page.files[0]);
    ScreenProbe::Clock::time_point asked;
    // The editor's text as the program hands it over; when it is asked, the refresh starts.
    LivePreviewWindow window(
        [&] {
            asked = ScreenProbe::Clock::now();
            const QByteArrayView utf8 = editor.utf8();
            return QByteArray(utf8.data(), utf8.size());
        },
        form.get());
    QObject::connect(&editor, &RichTextBox::Change, &window, &LivePreviewWindow::textChanged);
    window.move(form->frameGeometry().right() + 20, 0);
    window.resize(800, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("zelk_bench: the live preview window was never shown");
    window.showDocument(page.files[0]);
    // The new document the window opens with may come first; a 10 MB page
    // takes the engine well over a minute.
    const QString name = QFileInfo(page.files[0]).fileName();
    const auto showsDocument = [&] {
        return window.shownPage()->url().path().endsWith(name);
    };
    const QDeadlineTimer documentShown(kPaintTimeoutMs);
    while (!showsDocument() && !documentShown.hasExpired())
        waitForRefresh(window, int(documentShown.remainingTime()));
    if (!showsDocument())
        m_table.addWarning(
            u"%1: the window, just shown, did not show the document (the foot: %2)"_qs.arg(
                page.label, window.footNote()));
    const QWebEngineView &liveView = shownView(window);

    // The floor: a plain view of the same size, loading the same page from its file.
    QWebEngineView floorView;
    floorView.move(window.geometry().x(), window.frameGeometry().bottom() + 20);
    floorView.resize(liveView.size());
    floorView.show();
    if (!QTest::qWaitForWindowExposed(&floorView))
        qFatal("zelk_bench: the web view was never shown");
    bool floorLoaded = false;
    QObject::connect(&floorView, &QWebEngineView::loadFinished, [&] { floorLoaded = true; });
    bool refreshed = false;
    ScreenProbe::Clock::time_point refreshedAt;
    QObject::connect(&window, &LivePreviewWindow::refreshed, [&] {
        refreshedAt = ScreenProbe::Clock::now();
        refreshed = true;
    });

    ScreenProbe probe;
    const int digit = markerDigit(page.text);
    Timings floor;
    Timings refresh;
    Timings lastKey;
    Timings signalAfterScreen;
    bool liveFailed = false;
    // The window shows the first color; the first run of each warms up.
    for (int run = -1; run < runs; ++run) {
        const int color = (run + 2) % 2;

        floorLoaded = false;
        probe.watch(floorView, kMarkerCentre, kMarkerColors[color]);
        const auto loadStart = ScreenProbe::Clock::now();
        floorView.load(QUrl::fromLocalFile(page.files[color]));
        const auto floorSeen = probe.waitUntilSeen(kPaintTimeoutMs);
        if (!floorSeen || !QTest::qWaitFor([&] { return floorLoaded; }, kPaintTimeoutMs)) {
            m_table.addWarning(
                u"the web engine never showed the %1 page from its file"_qs.arg(page.label));
            break;
        }
        QTest::qWait(kSettleMs);

        if (run >= 0)
            floor.add(millisecondsBetween(loadStart, *floorSeen));
        // Once the window has shown no change, the floor is still worth stating.
        if (liveFailed)
            continue;

        refreshed = false;
        probe.watch(liveView, kMarkerCentre, kMarkerColors[color]);
        const auto key = ScreenProbe::Clock::now();
        typeMarkerColor(editor, digit, color);
        // Three times the engine's own time and more is no refresh to wait for.
        const int liveTimeoutMs
            = kFirstRefreshTimeoutMs + 3 * int(millisecondsBetween(loadStart, *floorSeen));
        const auto liveSeen = probe.waitUntilSeen(liveTimeoutMs);
        if (!liveSeen || !QTest::qWaitFor([&] { return refreshed; }, liveTimeoutMs)) {
            m_table.addWarning(u"the live preview window never showed the %1 page's change "
                               "(the window's foot: %2)"_qs.arg(page.label, window.footNote()));
            liveFailed = true;
            continue;
        }
        QTest::qWait(kSettleMs);
        if (run < 0)
            continue;
        refresh.add(millisecondsBetween(asked, *liveSeen));
        lastKey.add(millisecondsBetween(key, *liveSeen));
        signalAfterScreen.add(millisecondsBetween(*liveSeen, refreshedAt));
    }
    const double goal = floor.median() * kRefreshRatio;
    m_table.add({ u"live window: refresh start (the wait over) until painted"_qs, page.label,
                  timing(refresh), u"<= 1.2 x floor (%1 ms)"_qs.arg(milliseconds(goal)),
                  timing(floor), ratio(refresh, floor),
                  verdict(!refresh.isEmpty() && refresh.median() <= goal) });
    const double keyGoal = kWaitMs + goal;
    m_table.add({ u"  live window: last key until painted (the wait + the refresh)"_qs,
                  page.label,
                  timing(lastKey),
                  u"<= %1 ms (300 + 1.2 x floor)"_qs.arg(milliseconds(keyGoal)),
                  {},
                  {},
                  verdict(!lastKey.isEmpty() && lastKey.median() <= keyGoal) });
    m_table.addNote(u"%1 page: %2 bytes of UTF-8; window's refreshed() came %3 ms after the "
                    "screen showed it (median)"_qs.arg(page.label, QString::number(page.utf8Bytes),
                                                       milliseconds(signalAfterScreen.median())));
}

void LiveScenarios::memory(const Page &page)
{
    const ChildProcess::Result result
        = ChildProcess::run({ QString::fromLatin1(kMemoryScenario), m_folder, page.files[0] },
                            ChildProcess::Display::Xvfb, kMemoryTimeoutMs);
    for (const QString &warning : result.warnings)
        m_table.addWarning(u"live preview memory: "_qs + warning);
    if (!result.finished)
        m_table.addWarning(u"live preview memory: the child process did not finish"_qs);
    const Timings few = result.timings.value(u"after-few"_qs);
    const Timings many = result.timings.value(u"after-many"_qs);
    const auto processes = [&](const char *name) {
        return QString::number(result.timings.value(QLatin1String(name)).median());
    };
    m_table.add({ u"memory of the process tree after 1000 refreshes (MB)"_qs, page.label,
                  timing(many), u"<= 1.2 x after 10"_qs, timing(few), ratio(many, few),
                  verdict(!many.isEmpty() && !few.isEmpty()
                          && many.median() <= few.median() * kMemoryRatio) });
    m_table.addNote(
        u"memory: a fresh program under its own Xvfb, the window opened by "
        "Ctrl+Alt+P, each refresh a key in the editor and the window's refreshed(); "
        "the sum of Pss (/proc/<pid>/smaps_rollup) over the program and every "
        "process below it (%1 after 10, %2 after 1000), %3 s after the last refresh"_qs.arg(
            processes("processes-few"), processes("processes-many"),
            QString::number(kMemorySettleMs / 1000)));
}

int LiveScenarios::runMemory(const QString &path)
{
    const auto form = Measurements::showMainWindow();
    form->OpenAtStart(path);
    RichTextBox &editor = *form->RichTextBox1;
    if (!openWindow(*form, &ChildProcess::warn))
        return 1;
    LivePreviewWindow &window = *form->livePreviewWindow();
    const int digit = markerDigit(editor.Text());
    const auto readMemory = [&](const QString &name, const QString &processesName) {
        QTest::qWait(kMemorySettleMs);
        const std::optional<ProcessTree::Memory> memory
            = ProcessTree::proportionalSetSize(::getpid());
        if (!memory) {
            ChildProcess::warn(u"the process tree's memory cannot be read"_qs);
            return;
        }
        Timings megabytes;
        megabytes.add(double(memory->bytes) / 1e6);
        ChildProcess::report(name, megabytes);
        Timings processes;
        processes.add(memory->processes);
        ChildProcess::report(processesName, processes);
    };
    for (int refresh = 1; refresh <= kManyRefreshes; ++refresh) {
        typeMarkerColor(editor, digit, refresh % 2);
        if (!waitForRefresh(window, kPaintTimeoutMs)) {
            ChildProcess::warn(u"refresh %1 never came"_qs.arg(refresh));
            return 1;
        }
        if (refresh == kFewRefreshes)
            readMemory(u"after-few"_qs, u"processes-few"_qs);
    }
    readMemory(u"after-many"_qs, u"processes-many"_qs);
    return 0;
}
