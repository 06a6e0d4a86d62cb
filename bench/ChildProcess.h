#pragma once

#include "Timings.h"

#include <QMap>
#include <QString>
#include <QStringList>

// Parts of the benchmark that need a process of their own: first use
// (nothing warmed up yet), a real X display and clipboard (under xvfb-run),
// and work that may freeze the window (killed after a timeout). The bench
// starts itself again with kArgument; the child prints its timings as lines
// that the parent reads back.
class ChildProcess
{
public:
    static constexpr char kArgument[] = "--child";

    struct Result
    {
        QMap<QString, Timings> timings;
        QStringList warnings;
        bool finished = false;
    };
    enum class Display { Offscreen, Xvfb };

    // In the parent: runs the scenario named first in arguments.
    static Result run(const QStringList &arguments, Display display, int timeoutMs);

    // In the child: prints one figure or a warning for the parent.
    static void report(const QString &name, const Timings &timings);
    static void warn(const QString &text);
};
