#pragma once

#include <QRect>
#include <QString>

struct _XDisplay;
// X11's own headers define names (Bool, Status) that clash with Qt's.
using XWindow = unsigned long;

// The bench's own connection to the X display the programs run on: it
// finds their windows, types into them through XTEST as a keyboard would,
// and reads what they show.
class DeskDisplay
{
public:
    DeskDisplay();
    ~DeskDisplay();
    DeskDisplay(const DeskDisplay &) = delete;
    DeskDisplay &operator=(const DeskDisplay &) = delete;

    // False without a display or without the XTEST and DAMAGE extensions.
    bool isOpen() const { return m_display != nullptr; }
    _XDisplay *x() const { return m_display; }
    int damageEventBase() const { return m_damageEventBase; }

    // The mapped top-level window of process pid whose title holds
    // titlePart, or 0 when none came up in time.
    XWindow waitForWindow(qint64 pid, const QString &titlePart, int timeoutMs);
    QString title(XWindow window) const;
    bool isViewable(XWindow window) const;
    void placeAndFocus(XWindow window, const QRect &frame);
    // Asks the window manager to activate the window, as a pager does.
    void focus(XWindow window);
    QRect geometry(XWindow window) const;

    // A key as the keyboard sends it: keysym is an X keysym name ("a",
    // "Return", "BackSpace"); modifier, if given, is held around it.
    void press(const char *keysym, const char *modifier = nullptr);
    void release(const char *keysym, const char *modifier = nullptr);

    XWindow clipboardOwner() const;
    // Whether a pixel of color rgb shows in the window's area.
    bool shows(XWindow window, const QRect &area, quint32 rgb) const;

private:
    void sendKey(const char *keysym, bool down);
    unsigned long atom(const char *name) const;

    _XDisplay *m_display = nullptr;
    int m_damageEventBase = 0;
};
