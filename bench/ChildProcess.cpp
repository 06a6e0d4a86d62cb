/*
 * Starts the bench executable again as a child and carries its figures back over standard output.
 * In the child, report and warn print one prefixed line each; in the parent, run waits for the
 * end, then sorts the lines into a Result by the same prefixes. Writer and parser must therefore
 * change together, and lines with neither prefix are dropped.
 */
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <csignal>
#include <unistd.h>

namespace {

const QString kTimingsLine = QStringLiteral("timings\t");
const QString kWarningLine = QStringLiteral("warning\t");

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

ChildProcess::Result ChildProcess::run(const QStringList &arguments, Display display, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList childArguments = QStringList { QString::fromLatin1(kArgument) } + arguments;
    if (display == Display::Xvfb) {
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        childArguments = QStringList { u"-a"_qs, u"-s"_qs, u"-screen 0 1280x1024x24"_qs,
                                       QCoreApplication::applicationFilePath() }
            + childArguments;
    }
    child.setProcessEnvironment(environment);
    // A group of its own, so that a timeout ends xvfb-run's children too.
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    child.start(display == Display::Xvfb ? u"xvfb-run"_qs : QCoreApplication::applicationFilePath(),
                childArguments);
    Result result;
    result.finished = child.waitForFinished(timeoutMs) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
    // After a failed start the state is NotRunning and the pid 0, and kill with 0 would signal the
    // bench's own group.
    if (child.state() != QProcess::NotRunning) {
        ::kill(-pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
    }
    // Also read after a timeout: what the child had flushed by then is kept, with finished left
    // false.
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(kTimingsLine)) {
            const QStringList fields = line.mid(kTimingsLine.size()).split(u'\t');
            if (fields.size() != 2)
                continue;
            // A repeated name adds to the same entry: "paste", tab, "1.500,2.250" adds 1.5 and
            // 2.25.
            Timings &timings = result.timings[fields[0]];
            for (const QString &value : fields[1].split(u',', Qt::SkipEmptyParts))
                timings.add(value.toDouble());
        } else if (line.startsWith(kWarningLine)) {
            result.warnings.append(line.mid(kWarningLine.size()));
        }
    }
    return result;
}

void ChildProcess::report(const QString &name, const Timings &timings)
{
    QStringList values;
    for (const double value : timings.values())
        values.append(QString::number(value, 'f', 3));
    // Qt::endl flushes, so a child killed later has already handed this line over.
    out() << kTimingsLine << name << '\t' << values.join(u',') << Qt::endl;
}

void ChildProcess::warn(const QString &text)
{
    out() << kWarningLine << text << Qt::endl;
}
