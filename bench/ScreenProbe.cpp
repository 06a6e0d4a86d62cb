#include "ScreenProbe.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Chromium and Qt may round a color by a step or two.
constexpr int kTolerance = 12;
// Fine enough for figures of tens of milliseconds, light on the X server.
constexpr auto kPollInterval = std::chrono::microseconds(250);

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance
        && std::abs(qGreen(a) - qGreen(b)) <= kTolerance
        && std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

} // namespace

ScreenProbe::ScreenProbe()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem || screens.data->root_depth != 24) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
}

ScreenProbe::~ScreenProbe()
{
    stop();
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::optional<QRgb> ScreenProbe::pixelAt(QPoint global) const
{
    // The root window: what is on the screen there, whichever window shows it.
    const xcb_get_image_cookie_t cookie
        = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(global.x()),
                        int16_t(global.y()), 1, 1, ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QRgb> pixel;
    if (xcb_get_image_data_length(reply) >= 4) {
        // 24 bits deep, 32 bits a pixel, blue first.
        const uint8_t *data = xcb_get_image_data(reply);
        pixel = qRgb(data[2], data[1], data[0]);
    }
    std::free(reply);
    return pixel;
}

void ScreenProbe::watch(const QWidget &widget, QPoint point, QRgb color)
{
    stop();
    if (!m_connection)
        return;
    m_seen = false;
    m_stopping = false;
    const QPoint global = widget.mapToGlobal(point);
    m_thread = std::thread([this, global, color] {
        while (!m_stopping) {
            const std::optional<QRgb> pixel = pixelAt(global);
            if (pixel && near(*pixel, color)) {
                m_seenAt = Clock::now();
                m_seen = true;
                QMetaObject::invokeMethod(
                    &m_waker,
                    [this] {
                        if (m_loop)
                            m_loop->quit();
                    },
                    Qt::QueuedConnection);
                return;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    });
}

std::optional<ScreenProbe::Clock::time_point> ScreenProbe::waitUntilSeen(int timeoutMs)
{
    // A loop that sleeps until an event comes, as the program's own does.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    m_loop = &loop;
    if (!m_seen)
        loop.exec();
    m_loop = nullptr;
    stop();
    if (!m_seen)
        return std::nullopt;
    return m_seenAt;
}

void ScreenProbe::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}
