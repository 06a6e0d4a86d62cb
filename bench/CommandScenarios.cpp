/*
 * Measures waits around a whole document against fixed goals and adds the figures to the
 * ResultTable. run starts only the scenarios the table wants. Start-up is timed from outside:
 * timeStartup launches the bench again, runStartup in that child shows a window and prints a line
 * once its page has finished loading, and the arrival of that line stops the clock. Saves,
 * commands and closing run in this process on a main window, where DialogAccepter answers the
 * modal dialog and BusyWatch looks for the busy cursor. The commands and the close share one large
 * page in the folder.
 */
#include "CommandScenarios.h"

#include "AppDir.h"
#include "Browser.h"
#include "Cells.h"
#include "Form1.h"
#include "Measurements.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "SamplePage.h"
#include "Timings.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>
#include <optional>

using namespace Cells;

namespace {

constexpr int kStartupRuns = 7;
constexpr int kSaveRuns1 = 11;
constexpr int kSaveRuns10 = 5;
constexpr int kCommandRuns = 3;
constexpr int kCloseRuns = 3;
constexpr double kStartupGoalMs = 800;
constexpr double kStartupPeerRatio = 1.5;
constexpr double kSavePeerRatio = 2;
// Serves twice: as the limit past which a command needs a busy cursor, and as the plain goal for
// closing.
constexpr double kBusyAfterMs = 500;
constexpr int kStartupTimeoutMs = 60'000;
constexpr qsizetype kLargeBytes = qsizetype(10) << 20;

QString megabytes(qsizetype bytes)
{
    return u"%1 MB"_qs.arg(bytes >> 20);
}

// Waits for the view's page to finish loading, however it ends.
void waitForLoad(QWebEngineView &view, bool &loaded)
{
    // The caller's own loadFinished handler sets loaded. If the load ended while the window was
    // still being exposed, the signal is already gone and the loop below would wait for it in
    // vain.
    if (loaded)
        return;
    QEventLoop loop;
    QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void announceShown()
{
    std::fputs("shown\n", stdout);
    // Standard output is a pipe here and so fully buffered; without the flush the line would leave
    // only at exit, and the parent would time the teardown as well.
    std::fflush(stdout);
}

// From the process's start until its window is shown with the page loaded.
std::optional<double> timeStartup(const QString &kind, const QString &folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                { QLatin1String(CommandScenarios::kStartupArgument), kind, folder });
    // Returns at the child's first output, or false if it ends or the time runs out without any.
    // The clock is read before the wait for the exit, so closing down is not counted.
    const bool shown = child.waitForReadyRead(kStartupTimeoutMs);
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (!child.waitForFinished(kStartupTimeoutMs))
        child.kill();
    if (!shown || !child.readAll().startsWith("shown"))
        return std::nullopt;
    return elapsed;
}

// Presses OK in the modal dialog as soon as it is up and notes when; the
// time a command takes after that is what the user waits for.
class DialogAccepter : public QObject
{
public:
    // Has to exist before the command starts: a modal dialog blocks the caller but runs an event
    // loop, and in that loop the timer looks for the dialog every 5 ms.
    DialogAccepter()
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogAccepter::accept);
        m_timer.start(5);
    }
    // Stays invalid until a dialog has been answered, which is how command tells that none came
    // up.
    QElapsedTimer pressed;

private:
    void accept()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the click, since the work it sets off may run events again and a second
        // tick would press twice and restart the clock.
        m_timer.stop();
        QPushButton *ok = nullptr;
        // The button box's OK comes first, then a button whose text is exactly "OK"; with neither,
        // the dialog is accepted directly.
        if (auto *box = dialog->findChild<QDialogButtonBox *>())
            ok = box->button(QDialogButtonBox::Ok);
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (!ok && button->text() == u"OK")
                ok = button;
        }
        // Started before the click, because whatever the dialog does in answer to it runs inside
        // that call and belongs to the wait.
        pressed.start();
        ok ? ok->click() : dialog->accept();
    }

    QTimer m_timer;
};

// Notes whether the busy cursor is up when the editor is hidden for the work.
class BusyWatch : public QObject
{
public:
    explicit BusyWatch(QWidget &editor) { editor.installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            // Once true it stays true, so one run with the busy cursor is enough for all runs of a
            // command. overrideCursor() is null while no override is set.
            seen = seen || (cursor && cursor->shape() == Qt::WaitCursor);
        }
        return false;
    }
};

} // namespace

CommandScenarios::CommandScenarios(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
{
}

void CommandScenarios::run()
{
    if (m_table.wants(u"start-up to window and start page"_qs))
        startup();
    if (m_table.wants(u"save (Save, same path)"_qs)) {
        save(qsizetype(1) << 20, kSaveRuns1);
        save(qsizetype(10) << 20, kSaveRuns10);
    }
    for (const auto &[button, name] :
         { std::pair { 3, u"font command (OK to editor back)"_qs },
           std::pair { 4, u"settings command (OK to editor back)"_qs } }) {
        if (m_table.wants(name))
            command(button, name);
    }
    if (m_table.wants(u"close a 10 MB document (window closed, nothing to save)"_qs))
        closeDocument();
}

// Exit codes: 0 once the line is printed, 1 if the window was not exposed, 2 for wrong arguments.
int CommandScenarios::runStartup(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return 2;
    const QString folder = arguments.at(1);
    bool loaded = false;
    if (arguments.at(0) == u"zelk") {
        AppDir::setOverride(folder);
        Form1 window;
        // Connected before events are first processed, so that a load ending during the wait for
        // exposure is still noted.
        QObject::connect(window.WebBrowser1, &QWebEngineView::loadFinished,
                         [&loaded] { loaded = true; });
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        waitForLoad(*window.WebBrowser1, loaded);
        announceShown();
        return 0;
    }
    if (arguments.at(0) == u"bare") {
        QWidget window;
        auto *view = new QWebEngineView(&window);
        (new QVBoxLayout(&window))->addWidget(view);
        QObject::connect(view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
        view->setUrl(QUrl::fromLocalFile(QDir(folder).filePath(u"index.html"_qs)));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        waitForLoad(*view, loaded);
        announceShown();
        return 0;
    }
    return 2;
}

void CommandScenarios::startup()
{
    Timings ours;
    Timings bare;
    // In turns, so that both see the same state of the machine.
    for (int run = 0; run < kStartupRuns; ++run) {
        for (const auto &[kind, timings] :
             { std::pair { u"zelk"_qs, &ours }, std::pair { u"bare"_qs, &bare } }) {
            // A failed run adds a warning but no figure, so the two series may differ in length;
            // the medians are compared all the same.
            if (const std::optional<double> ms = timeStartup(kind, m_folder))
                timings->add(*ms);
            else
                m_table.addWarning(u"start-up (%1): no window with its page"_qs.arg(kind));
        }
    }
    // Both limits must hold: with a bare median of 400 ms ours may take 600, with 700 ms the ratio
    // would allow 1050 but the goal stops it at 800. Without figures on either side the goal
    // counts as missed.
    const bool met = !ours.isEmpty() && !bare.isEmpty() && ours.median() <= kStartupGoalMs
        && ours.median() <= bare.median() * kStartupPeerRatio;
    m_table.add({ u"start-up to window and start page"_qs,
                  {},
                  timing(ours),
                  u"<= 800 ms, <= 1.5 x peer"_qs,
                  timing(bare),
                  ratio(ours, bare),
                  verdict(met) });
    m_table.add(
        { u"  peer: bare window, QWebEngineView, same page"_qs, {}, timing(bare), {}, {}, {}, {} });
}

void CommandScenarios::save(qsizetype bytes, int runs)
{
    const QString path = QDir(m_folder).filePath(u"save-%1.html"_qs.arg(bytes));
    SamplePage::write(SamplePage::make(bytes), path);
    const auto form = Measurements::showMainWindow();
    form->OpenAtStart(path);
    // An untimed first save, so that the bytes read back below are those Save itself produces; the
    // peer then writes exactly the same content.
    form->Save();
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly)) {
        m_table.addWarning(u"save: cannot read the saved page"_qs);
        return;
    }
    const QByteArray written = saved.readAll();
    saved.close();

    Timings ours;
    Timings peer;
    const QString peerPath = path + u".peer"_qs;
    for (int run = 0; run < runs; ++run) {
        ours.time([&] { form->Save(); });
        peer.time([&] {
            QSaveFile file(peerPath);
            // A failed write ends the bench, as the time of an incomplete one would make the peer
            // look faster than it is.
            if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size()
                || !file.flush() || !file.commit())
                qFatal("zelk_bench: QSaveFile could not write %s", qPrintable(peerPath));
        });
    }
    if (QFile(path).size() != written.size())
        m_table.addWarning(u"save: the saved page changed size between saves"_qs);
    m_table.add({ u"save (Save, same path)"_qs, megabytes(bytes), timing(ours), u"<= 2 x peer"_qs,
                  timing(peer), ratio(ours, peer),
                  verdict(ours.median() <= peer.median() * kSavePeerRatio) });
    m_table.add({ u"  peer: QSaveFile writing the same bytes"_qs,
                  megabytes(bytes),
                  timing(peer),
                  {},
                  {},
                  {},
                  {} });
}

QString CommandScenarios::largePage() const
{
    const QString path = QDir(m_folder).filePath(u"command.html"_qs);
    // An existing file is taken as it is, so the font, settings and close scenarios pay for making
    // the page once at most.
    if (!QFile::exists(path))
        SamplePage::write(SamplePage::make(kLargeBytes), path);
    return path;
}

void CommandScenarios::command(int button, const QString &name)
{
    const QString path = largePage();
    const auto form = Measurements::showMainWindow();
    form->OpenAtStart(path);
    const qsizetype length = form->RichTextBox1->TextLength();
    BusyWatch busy(*form->RichTextBox1);
    Timings ours;
    for (int run = 0; run < kCommandRuns; ++run) {
        // A new one for each run, as its timer stops after one press; it must stand before the
        // button click, which may not return until the dialog is closed.
        const DialogAccepter accepter;
        form->Toolbar1_ButtonClick(button);
        // Work the command left in the event queue, such as pending paints, counts towards its
        // time.
        QCoreApplication::processEvents();
        if (!accepter.pressed.isValid()) {
            m_table.addWarning(name + u": no dialog came up"_qs);
            return;
        }
        // Counted from the press of OK, so building and showing the dialog is left out.
        ours.add(double(accepter.pressed.nsecsElapsed()) / 1e6);
    }
    if (form->RichTextBox1->TextLength() != length || !form->RichTextBox1->isVisible())
        m_table.addWarning(name + u": the text or the editor did not come back"_qs);
    // Past about half a second a person wants a sign that the program works.
    const bool met = ours.median() <= kBusyAfterMs || busy.seen;
    m_table.add(
        { name,
          megabytes(kLargeBytes),
          timing(ours),
          u"<= 500 ms, else busy cursor (%1)"_qs.arg(busy.seen ? u"shown"_qs : u"not shown"_qs),
          {},
          {},
          verdict(met) });
}

void CommandScenarios::closeDocument()
{
    const QString path = largePage();
    Timings ours;
    for (int run = 0; run < kCloseRuns; ++run) {
        auto form = Measurements::showMainWindow();
        form->OpenAtStart(path);
        // Handles what opening left queued before the clock starts, so that it is not charged to
        // closing.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const bool closed = form->close();
        // Destroying the window is part of the figure, since freeing a large document also keeps
        // the user waiting.
        form.reset();
        ours.add(double(timer.nsecsElapsed()) / 1e6);
        if (!closed) {
            m_table.addWarning(u"close: the window stayed open"_qs);
            return;
        }
    }
    // Closing shows no busy cursor: past half a second the window would
    // seem to hang.
    m_table.add({ u"close a 10 MB document (window closed, nothing to save)"_qs,
                  megabytes(kLargeBytes),
                  timing(ours),
                  u"<= 500 ms"_qs,
                  {},
                  {},
                  verdict(ours.median() <= kBusyAfterMs) });
}
