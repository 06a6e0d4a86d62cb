#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// Tells when to start work that holds the thread for a while (the web
// engine's start): once the window has been painted and the user has
// paused, no key or button pressed for a moment, so that the first keys
// are taken at once. A window not shown when the event loop first runs is
// not waited for; a user who never pauses gets it a while after the start
// all the same.
class DeferredStart : public QObject
{
    Q_OBJECT

public:
    explicit DeferredStart(QWidget *window);

    // Started some other way: due() is not emitted.
    void stop();

signals:
    // Emitted once.
    void due();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();

    QWidget *m_window;
    QTimer m_pause;
    QTimer m_latest;
};
