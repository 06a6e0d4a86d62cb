#include "AtFirstPaint.h"
#include "DeferredStart.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

class TestDeferredStart : public QObject
{
    Q_OBJECT

private slots:
    void aWindowNotShownIsNotWaitedFor()
    {
        QWidget window;
        auto *start = new DeferredStart(&window);
        QSignalSpy due(start, &DeferredStart::due);
        QCOMPARE(due.count(), 0);
        QTRY_COMPARE(due.count(), 1);
    }

    void aShownWindowIsPaintedAndTakesAKeyFirst()
    {
        QWidget window;
        window.resize(200, 100);
        auto *start = new DeferredStart(&window);
        QSignalSpy due(start, &DeferredStart::due);
        int dueAtPaint = -1;
        int dueAfterKey = -1;
        new AtFirstPaint(&window, [&] {
            dueAtPaint = int(due.count());
            // The first thing after the paint, as a user's first key would be.
            QTimer::singleShot(0, &window, [&] {
                QTest::keyClick(&window, Qt::Key_A);
                dueAfterKey = int(due.count());
            });
        });
        window.show();
        QTRY_VERIFY(dueAfterKey >= 0);
        QCOMPARE(dueAtPaint, 0);
        QCOMPARE(dueAfterKey, 0);
        QTRY_COMPARE(due.count(), 1);
    }

    void stoppedBeforeTheEventLoopItIsNotDue()
    {
        QWidget window;
        auto *start = new DeferredStart(&window);
        QSignalSpy due(start, &DeferredStart::due);
        start->stop();
        QTest::qWait(100);
        QCOMPARE(due.count(), 0);
    }
};

QTEST_MAIN(TestDeferredStart)
#include "tst_deferredstart.moc"
