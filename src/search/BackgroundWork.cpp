/*
 * Runs the work on a second thread under a nested event loop; the queued quit waits for exec even
 * when the thread finishes first.
 */
#include "BackgroundWork.h"

#include "BusyCursor.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

void BackgroundWork::run(const std::function<void()> &work)
{
    const BusyCursor busy;
    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}
