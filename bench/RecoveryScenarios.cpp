#include "RecoveryScenarios.h"

#include "Cells.h"
#include "Document.h"
#include "RecoveryFile.h"
#include "RecoveryKeeper.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "SamplePage.h"
#include "TextCopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <memory>
#include <sys/stat.h>

using namespace Cells;

namespace {

constexpr double kTypingRatio = 1.05;
// Keys 50 ms apart for 4 s: several writes, at the deadline and at pauses.
constexpr int kKeys = 80;
constexpr int kKeyGapMs = 50;
constexpr int kCopyRuns = 9;

// An editor holding the page, with a document over it, shown.
struct Editing
{
    QWidget window;
    RichTextBox *editor = new RichTextBox(&window);
    Document document { *editor, &window };
    std::unique_ptr<RecoveryKeeper> keeper;

    Editing(const QString &path, bool recovery)
    {
        window.resize(900, 700);
        editor->resize(900, 700);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        document.load(path);
        if (recovery)
            keeper = std::make_unique<RecoveryKeeper>(document);
        editor->setSelStart(editor->TextLength());
        editor->setFocus();
    }
};

// The time of each key alone; the gaps between keys let the timers and the worker run.
Timings typeKeys(Editing &editing)
{
    Timings keys;
    for (int key = 0; key < kKeys; ++key) {
        keys.time([&] {
            QTest::keyClick(editing.editor, Qt::Key_A);
            QCoreApplication::processEvents();
        });
        QTest::qWait(kKeyGapMs);
    }
    if (editing.keeper)
        editing.keeper->waitForWorker();
    return keys;
}

// The copy is made over turns of the event loop: a key waits at most for one of them.
double longestCopyStep(RichTextBox &editor)
{
    TextCopy copy(editor);
    bool done = false;
    Timings steps;
    steps.time([&] { copy.start([&](const QByteArray &) { done = true; }); });
    while (!done)
        steps.time([] { QCoreApplication::processEvents(); });
    return steps.max();
}

double averageOf(const Timings &timings)
{
    double sum = 0;
    for (const double value : timings.values())
        sum += value;
    return timings.isEmpty() ? 0 : sum / double(timings.values().size());
}

} // namespace

RecoveryScenarios::RecoveryScenarios(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
{
}

void RecoveryScenarios::run()
{
    // Recovery files of the bench's own, never the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(m_folder).filePath(u"data"_qs)));
    if (m_table.wants(
            u"recovery write, the main thread's share (the longest step of the copy)"_qs)) {
        typingAndCopy(u"1 MB"_qs, qsizetype(1) << 20, 2);
        typingAndCopy(u"10 MB"_qs, qsizetype(10) << 20, 15);
    }
    if (m_table.wants(u"a minute of typing: recovery writes per second, files left"_qs))
        minuteOfTyping();
}

void RecoveryScenarios::typingAndCopy(const QString &label, qsizetype bytes, double copyGoalMs)
{
    const QString path = QDir(m_folder).filePath(u"recovery-page.html"_qs);
    SamplePage::write(SamplePage::make(bytes), path);

    Timings off;
    Timings on;
    {
        Editing editing(path, false);
        off = typeKeys(editing);
    }
    {
        Editing editing(path, true);
        on = typeKeys(editing);
    }
    const double offAverage = averageOf(off);
    const double onAverage = averageOf(on);
    m_table.add(
        { u"typing at the end, recovery on (average of a run of keys over several writes)"_qs,
          label, timing(on), u"<= 1.05 x recovery off"_qs, timing(off),
          QString::number(onAverage / offAverage, 'f', 2),
          verdict(onAverage <= offAverage * kTypingRatio) });

    Editing editing(path, false);
    QTest::keyClick(editing.editor, Qt::Key_A);
    Timings copy;
    for (int run = 0; run < kCopyRuns; ++run)
        copy.add(longestCopyStep(*editing.editor));
    m_table.add({ u"recovery write, the main thread's share (the longest step of the copy)"_qs,
                  label,
                  timing(copy),
                  u"<= %1 ms"_qs.arg(copyGoalMs),
                  {},
                  {},
                  verdict(copy.median() <= copyGoalMs) });
}

void RecoveryScenarios::minuteOfTyping()
{
    const QString path = QDir(m_folder).filePath(u"recovery-page.html"_qs);
    SamplePage::write(SamplePage::make(qsizetype(10) << 20), path);
    Editing editing(path, true);
    const QByteArray file = QFile::encodeName(editing.keeper->filePath());
    // Each write renames a new file into place: a new inode.
    ino_t last = 0;
    int writes = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60'000) {
        QTest::keyClick(editing.editor, Qt::Key_A);
        QTest::qWait(100);
        struct stat info = {};
        if (::stat(file.constData(), &info) == 0 && info.st_ino != last) {
            last = info.st_ino;
            ++writes;
        }
    }
    editing.keeper->waitForWorker();
    const double perSecond = writes / (double(clock.elapsed()) / 1000);
    const qsizetype files
        = QDir(RecoveryFile::folder()).entryList({ u"*.recovery"_qs }, QDir::Files).size();
    m_table.add({ u"a minute of typing: recovery writes per second, files left"_qs,
                  u"10 MB"_qs,
                  u"%1/s, %2 file(s)"_qs.arg(perSecond, 0, 'f', 2).arg(files),
                  u"<= 1/s, 1 file"_qs,
                  {},
                  {},
                  verdict(perSecond <= 1.0 && files == 1) });
}
