/*
 * Adds up the memory of a process and all its descendants found under /proc. It first reads every
 * process's parent into a map from parent to children, then walks that map from the root and sums
 * what pssOf reads for each process. The proportional set size divides a shared page among the
 * processes that map it, so the sum does not count such pages several times over.
 */
#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace {

// The parent's id from /proc/<pid>/stat: the field after the state, which
// follows the name's closing parenthesis (a name may hold parentheses).
std::optional<pid_t> parentOf(const QString &pid)
{
    QFile stat(u"/proc/%1/stat"_qs.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // For "7 (a) b) S 1 7" the text after the last parenthesis and its space is "S 1 7", so field
    // 0 is the state and field 1 the parent, 1.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const pid_t parent = fields[1].toInt(&ok);
    return ok ? std::optional(parent) : std::nullopt;
}

std::optional<qint64> pssOf(pid_t pid)
{
    QFile rollup(u"/proc/%1/smaps_rollup"_qs.arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The anchor and the colon keep out longer names that contain Pss, such as SwapPss or
    // Pss_Anon.
    static const QRegularExpression line(QStringLiteral("^Pss:\\s*(\\d+)\\s*kB"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(rollup.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() * 1024;
}

} // namespace

std::optional<ProcessTree::Memory> ProcessTree::proportionalSetSize(pid_t root)
{
    QMultiHash<pid_t, pid_t> children;
    const QStringList pids = QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        const pid_t id = pid.toInt(&number);
        // Skips entries of /proc that are not processes, such as "sys".
        if (!number)
            continue;
        if (const std::optional<pid_t> parent = parentOf(pid))
            children.insert(*parent, id);
    }
    Memory memory;
    QList<pid_t> pending { root };
    while (!pending.isEmpty()) {
        const pid_t pid = pending.takeLast();
        // A process that ended since the listing has nothing left to count.
        if (const std::optional<qint64> pss = pssOf(pid)) {
            memory.bytes += *pss;
            ++memory.processes;
        } else if (pid == root) {
            // Without a figure for the root there is no result at all, while a descendant without
            // one is merely left out of sum and count.
            return std::nullopt;
        }
        pending.append(children.values(pid));
    }
    return memory;
}
