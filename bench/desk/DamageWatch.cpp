/*
 * Turns the X server's damage reports for a window tree into times on the steady clock. The
 * constructor puts a damage object on each drawable window of the tree, and one read loop then
 * serves every kind of wait, stamping each report as it is taken from the queue. That loop
 * discards other events on the shared connection, so nothing else can wait for events there.
 */
#include "DamageWatch.h"

#include "DeskDisplay.h"

#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <poll.h>

namespace {

void watchTree(Display *display, Window window, QList<unsigned long> &damages)
{
    XWindowAttributes attributes;
    // InputOnly windows are never drawn into and cannot carry a damage object. A window that has
    // gone away in the meantime is skipped too.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.c_class != InputOutput)
        return;
    damages.append(XDamageCreate(display, window, XDamageReportNonEmpty));
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i)
        watchTree(display, children[i], damages);
    if (children)
        XFree(children);
}

} // namespace

DamageWatch::DamageWatch(DeskDisplay &display, XWindow window)
    : m_display(display)
{
    watchTree(display.x(), window, m_damages);
    // The sync brings in the reports that creating the damage objects caused, and the drain takes
    // them, so that they do not pass for a later change.
    XSync(display.x(), False);
    drain();
}

DamageWatch::~DamageWatch()
{
    for (const unsigned long damage : m_damages)
        XDamageDestroy(m_display.x(), damage);
    XSync(m_display.x(), False);
}

double DamageWatch::now()
{
    using namespace std::chrono;
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1e6;
}

std::optional<double> DamageWatch::read(int timeoutMs)
{
    Display *display = m_display.x();
    std::optional<double> first;
    const double deadline = now() + timeoutMs;
    while (!first) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != m_display.damageEventBase() + XDamageNotify)
                continue;
            m_last = now();
            if (!first)
                first = m_last;
            // Re-arms the report, which comes once until the damage is taken.
            XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent *>(&event)->damage, None,
                            None);
        }
        // A wake-up for some other event goes round again with only the time left. With a timeout
        // of 0 the queue is read once, without waiting.
        const int left = int(deadline - now());
        if (first || left <= 0)
            break;
        pollfd descriptor { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&descriptor, 1, left);
    }
    // Sends the last re-arming requests now; while they sat in Xlib's buffer, the server would
    // report no further change.
    XFlush(display);
    return first;
}

std::optional<double> DamageWatch::next(int timeoutMs)
{
    return read(timeoutMs);
}

// Every change starts the quiet time anew: with quietMs 30 and changes read at 0, 10 and 25 ms, it
// returns the one at 25 after silence until 55. When timeoutMs runs out first, the last change so
// far is returned all the same.
std::optional<double> DamageWatch::lastBeforeQuiet(int quietMs, int timeoutMs)
{
    const double deadline = now() + timeoutMs;
    std::optional<double> last;
    while (now() < deadline) {
        const std::optional<double> changed = read(quietMs);
        if (!changed)
            break;
        last = changed;
    }
    return last;
}

void DamageWatch::drain()
{
    read(0);
}
