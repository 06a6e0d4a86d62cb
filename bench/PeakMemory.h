#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ResultTable;

// Peak memory of the program, each case in a process of its own so that
// one case's peak cannot hide in another's: the bench starts itself again
// with kArgument.
class PeakMemory
{
public:
    static constexpr char kArgument[] = "--peak-memory";

    // In the parent: the empty program against one with the page loaded and
    // colored, and their difference against the page file's size.
    static void measure(const QString &folder, const QString &pagePath, qint64 fileBytes,
                        ResultTable &table);

    // The empty program against two refusals of a 1 GiB file, NUL bytes at
    // its start and one bad byte at its end, the second beside the good
    // file of the same size loaded and colored.
    static void measureRefusals(const QString &folder, ResultTable &table);

    // In a child: arguments are the program folder and, optionally, the page
    // to load; prints the peak. Returns the exit code.
    static int runChild(const QStringList &arguments);

private:
    // The process's high-water mark of resident memory, in bytes, where the
    // platform tells it.
    static std::optional<qint64> highWaterMark();
    static std::optional<qint64> childPeak(const QStringList &arguments);
};
