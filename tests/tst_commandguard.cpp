/*
 * Throws errors inside CommandGuard::run and checks what the user would see of them. A reported
 * error opens a modal message box that blocks run until it is answered, so a BoxWatcher has to be
 * alive before run is called; it presses OK from a timer and keeps title and text for the
 * comparison. One test walks a table of errors and handling modes. The other triggers two actions
 * in a real event loop and checks that the second still runs after the first has failed.
 */
#include "AppError.h"
#include "CommandGuard.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

// The test table stores its cells through QMetaType, so the type must be declared before it can be
// a column.
Q_DECLARE_METATYPE(CommandGuard::OnError)

namespace {

// Answers every modal box that opens while it lives, keeping its title and
// text; anything else modal is closed and recorded as such.
class BoxWatcher
{
public:
    BoxWatcher()
    {
        // A modal box runs an event loop of its own, in which this timer keeps firing, so the
        // answer comes while run is still blocked.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // Read before the click, because the click closes the box.
                shown << box->windowTitle() + u'|' + box->text();
                box->button(QMessageBox::Ok)->click();
            } else {
                shown << u"not a message box"_qs;
                modal->close();
            }
        });
        m_timer.start(10);
    }

    QStringList shown;

private:
    QTimer m_timer;
};

} // namespace

class TestCommandGuard : public QObject
{
    Q_OBJECT

private slots:
    void errorEndsTheCommandWhereItsHandlerSays_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<int>("number");
        QTest::addColumn<CommandGuard::OnError>("onError");
        QTest::addColumn<QStringList>("shown");

        const QString fileBox
            = u"ｴﾗｰ|ｴﾗｰ番号  53Form1 でｴﾗｰが発生しました。\nファイルが見つかりません。"_qs;
        const QString internalBox
            = u"ｴﾗｰ|ｴﾗｰ番号  51zelk でｴﾗｰが発生しました。\n内部エラー: bad state"_qs;
        const auto report = CommandGuard::OnError::Report;
        const auto swallow = CommandGuard::OnError::Swallow;

        QTest::newRow("file error reported") << false << 53 << report << QStringList { fileBox };
        QTest::newRow("cancel ends silently") << false << 32755 << report << QStringList();
        // Nothing reads the 0: with standard set, the runtime_error is thrown before the AppError
        // line is reached.
        QTest::newRow("std::exception reported")
            << true << 0 << report << QStringList { internalBox };
        QTest::newRow("file error swallowed") << false << 53 << swallow << QStringList();
        QTest::newRow("cancel swallowed") << false << 32755 << swallow << QStringList();
        QTest::newRow("std::exception swallowed") << true << 0 << swallow << QStringList();
    }
    void errorEndsTheCommandWhereItsHandlerSays()
    {
        QFETCH(bool, standard);
        QFETCH(int, number);
        QFETCH(CommandGuard::OnError, onError);
        QFETCH(QStringList, shown);

        BoxWatcher watcher;
        CommandGuard::run(
            nullptr,
            [&] {
                if (standard)
                    throw std::runtime_error("bad state");
                throw AppError(number, u"Form1"_qs, u"ファイルが見つかりません。"_qs);
            },
            onError);
        QCOMPARE(watcher.shown, shown);
    }

    void eventLoopGoesOnAfterAReportedError()
    {
        BoxWatcher watcher;
        QEventLoop loop;
        QAction failing;
        QAction next;
        bool nextRan = false;
        // Slots run in the order they were connected, so this one, box included, is over before
        // the next one queues the second action.
        connect(&failing, &QAction::triggered, this, [] {
            CommandGuard::run(nullptr, [] {
                throw AppError(AppError::FileNotFound, u"Form1"_qs,
                               u"ファイルが見つかりません。"_qs);
            });
        });
        // Runs once the failing command's slot has returned to the event loop.
        connect(&failing, &QAction::triggered, this,
                [&] { QTimer::singleShot(0, &next, &QAction::trigger); });
        connect(&next, &QAction::triggered, this, [&] {
            CommandGuard::run(nullptr, [&] { nextRan = true; });
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(0, &failing, &QAction::trigger);
        // Turns a hang into a failure: after ten seconds the loop ends with 1, not the expected 0.
        QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });

        QCOMPARE(loop.exec(), 0);
        QVERIFY(nextRan);
        QCOMPARE(watcher.shown.size(), 1);
        QVERIFY(watcher.shown.first().startsWith(u"ｴﾗｰ|ｴﾗｰ番号  53Form1"_qs));
    }
};

QTEST_MAIN(TestCommandGuard)
#include "tst_commandguard.moc"
