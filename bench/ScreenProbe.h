#pragma once

#include <QObject>
#include <QPoint>
#include <QRgb>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

class QEventLoop;
class QWidget;
struct xcb_connection_t;

// Sees when one pixel of the X display shows a color: read on a connection
// of its own from a thread of its own, so that the event loop that paints
// it runs on undisturbed. What it reads is what the screen shows, after
// every compositing step of Qt and the web engine.
class ScreenProbe
{
public:
    using Clock = std::chrono::steady_clock;

    ScreenProbe();
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe &) = delete;
    ScreenProbe &operator=(const ScreenProbe &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    // From now on, watches point of widget until it shows color.
    void watch(const QWidget &widget, QPoint point, QRgb color);
    // Runs the event loop until the color was seen or timeoutMs passed;
    // returns when it was first seen.
    std::optional<Clock::time_point> waitUntilSeen(int timeoutMs);

private:
    void stop();
    std::optional<QRgb> pixelAt(QPoint global) const;

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_seen = false;
    Clock::time_point m_seenAt;
    // Lives on the main thread: the watching thread wakes the loop through it.
    QObject m_waker;
    QEventLoop *m_loop = nullptr;
};
