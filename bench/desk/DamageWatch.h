#pragma once

#include "DeskDisplay.h"

#include <QList>
#include <optional>

// Sees a program's window change on the screen: XDamage reports every
// drawing into the window or one of its subwindows, and the watch notes
// when the bench read each report, in milliseconds of the monotonic clock.
class DamageWatch
{
public:
    DamageWatch(DeskDisplay &display, XWindow window);
    ~DamageWatch();
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;

    static double now();

    // The time of the first change after the call, or none in time.
    std::optional<double> next(int timeoutMs);
    // Waits until the window has not changed for quietMs (at most
    // timeoutMs in all) and returns the time of its last change, if any.
    std::optional<double> lastBeforeQuiet(int quietMs, int timeoutMs);
    // Forgets what changed so far.
    void drain();
    // The time of the last change read, if any.
    std::optional<double> lastChange() const { return m_last; }

private:
    // Reads the reports that are there, waiting up to timeoutMs for one;
    // returns the time of the first.
    std::optional<double> read(int timeoutMs);

    DeskDisplay &m_display;
    QList<unsigned long> m_damages;
    std::optional<double> m_last;
};
