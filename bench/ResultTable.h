#pragma once

#include <QList>
#include <QString>

class QTextStream;

// The benchmark's one table: a row per measurement, with note and warning
// lines in between where a measurement has more to say.
class ResultTable
{
public:
    struct Row
    {
        QString measurement;
        QString size;
        QString ours;
        QString goal;
        QString peer;
        QString ratio;
        QString verdict;
    };

    void add(const Row &row);
    void addNote(const QString &text);
    void addWarning(const QString &text);

    void print(QTextStream &out) const;

private:
    struct Line
    {
        Row row;
        QString note; // a note line when not empty
    };
    QList<Line> m_lines;
};
