/*
 * Wraps one Xlib connection through which the bench finds, places, types into and looks at other
 * programs' windows. Windows are found by polling the properties that the window manager and the
 * programs set, and keys are sent as fake input through XTEST. The connection is kept only if both
 * extensions are present, so callers must check that it is open before they use anything else.
 * Requests about windows that have vanished fail quietly and yield empty results.
 */
#include "DeskDisplay.h"

#include <QElapsedTimer>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

namespace {

constexpr int kPollMs = 5;

// The programs' windows come and go while the bench looks at them: a
// request about one that just went away is no reason to stop.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// The property's items, whatever their size; empty when it is missing.
template<typename T> QList<T> property(Display *display, Window window, Atom name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QList<T> items;
    // The length counts 32-bit units, so up to 4 MiB are read in one request. A property of
    // another type than the one asked for yields no items.
    if (XGetWindowProperty(display, window, name, 0, 1 << 20, False, type, &actualType, &format,
                           &count, &after, &data)
            == Success
        && data) {
        if (format == 32) {
            // Xlib hands 32-bit items over as longs.
            const auto *values = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                items.append(T(values[i]));
        } else if (format == 8) {
            for (unsigned long i = 0; i < count; ++i)
                items.append(T(data[i]));
        }
        XFree(data);
    }
    return items;
}

} // namespace

DeskDisplay::DeskDisplay()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)
        || !XDamageQueryExtension(display, &m_damageEventBase, &error)) {
        XCloseDisplay(display);
        return;
    }
    // Xlib's default handler would end the bench at the first such error. The handler holds for
    // the whole process, not just for this connection.
    XSetErrorHandler(ignoreError);
    m_display = display;
}

DeskDisplay::~DeskDisplay()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long DeskDisplay::atom(const char *name) const
{
    return XInternAtom(m_display, name, False);
}

QString DeskDisplay::title(Window window) const
{
    const QList<char> name
        = property<char>(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    return QString::fromUtf8(name.constData(), name.size());
}

bool DeskDisplay::isViewable(Window window) const
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes)
        && attributes.map_state == IsViewable;
}

// Asks the window manager's client list anew every 5 ms until a window passes all three tests, so
// a window that is mapped before its title is set is picked up in a later round. A window without
// a process id reads as 0 and does not match a running process. An empty titlePart accepts any
// title.
XWindow DeskDisplay::waitForWindow(qint64 pid, const QString &titlePart, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    const Window root = DefaultRootWindow(m_display);
    while (timer.elapsed() < timeoutMs) {
        const QList<Window> clients
            = property<Window>(m_display, root, atom("_NET_CLIENT_LIST"), XA_WINDOW);
        for (const Window window : clients) {
            const QList<qint64> owner
                = property<qint64>(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL);
            if (owner.value(0) == pid && isViewable(window) && title(window).contains(titlePart))
                return window;
        }
        QThread::msleep(kPollMs);
    }
    return 0;
}

void DeskDisplay::placeAndFocus(Window window, const QRect &frame)
{
    XMoveResizeWindow(m_display, window, frame.x(), frame.y(), unsigned(frame.width()),
                      unsigned(frame.height()));
    XRaiseWindow(m_display, window);
    focus(window);
}

// The position is relative to the parent window, which may be the window manager's frame, so only
// the size can be used without regard to the parent. A window that is gone gives an empty
// rectangle.
QRect DeskDisplay::geometry(Window window) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

void DeskDisplay::focus(Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    // 2 names the sender as a pager, acting for the user; window managers may refuse the same
    // request from an ordinary application.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_display, False);
}

void DeskDisplay::sendKey(const char *keysym, bool down)
{
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    // The last argument is a delay in milliseconds, not a time stamp: CurrentTime is 0, so the key
    // goes out without delay.
    XTestFakeKeyEvent(m_display, code, down, CurrentTime);
}

void DeskDisplay::press(const char *keysym, const char *modifier)
{
    if (modifier)
        sendKey(modifier, true);
    sendKey(keysym, true);
    XFlush(m_display);
}

// Lets go in the reverse order of press, so that the modifier is still down when the key comes up.
// It needs the same modifier that press was given, or that one stays held.
void DeskDisplay::release(const char *keysym, const char *modifier)
{
    sendKey(keysym, false);
    if (modifier)
        sendKey(modifier, false);
    XFlush(m_display);
}

XWindow DeskDisplay::clipboardOwner() const
{
    return XGetSelectionOwner(m_display, atom("CLIPBOARD"));
}

// Copies the area from the server and stops at the first match. The area is in the window's own
// coordinates and has to lie inside it: otherwise the server refuses the copy, and the answer is
// false as if the colour were not there.
bool DeskDisplay::shows(Window window, const QRect &area, quint32 rgb) const
{
    XImage *image = XGetImage(m_display, window, area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int y = 0; y < area.height() && !found; ++y) {
        // The mask keeps the 24 colour bits, as the bits above them may hold anything in a 32-bit
        // pixel.
        for (int x = 0; x < area.width() && !found; ++x)
            found = (XGetPixel(image, x, y) & 0xffffff) == rgb;
    }
    XDestroyImage(image);
    return found;
}
