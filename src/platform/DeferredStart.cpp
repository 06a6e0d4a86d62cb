#include "DeferredStart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Long enough to tell that the user has stopped typing for now.
constexpr int kPauseMs = 200;
// From the window's making, painted or not, pause or none.
constexpr int kLatestMs = 2000;

} // namespace

DeferredStart::DeferredStart(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_pause.setSingleShot(true);
    m_latest.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &DeferredStart::start);
    connect(&m_latest, &QTimer::timeout, this, &DeferredStart::start);
    m_latest.start(kLatestMs);
    m_window->installEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        if (m_latest.isActive() && !m_window->isVisible())
            start();
    });
}

void DeferredStart::stop()
{
    m_pause.stop();
    m_latest.stop();
    m_window->removeEventFilter(this);
    QCoreApplication::instance()->removeEventFilter(this);
}

void DeferredStart::start()
{
    stop();
    emit due();
}

bool DeferredStart::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // The first paint starts the wait; from then on every key and
        // button of the application counts.
        if (watched == m_window && !m_pause.isActive()) {
            m_window->removeEventFilter(this);
            QCoreApplication::instance()->installEventFilter(this);
            m_pause.start(kPauseMs);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        if (m_pause.isActive())
            m_pause.start(kPauseMs);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
