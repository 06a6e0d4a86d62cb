#pragma once

#include <QList>
#include <QString>

class QTextStream;
class RowFilter;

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

    // Rows the filter does not want are not measured; without one, all are.
    void setFilter(const RowFilter *filter) { m_filter = filter; }
    // Whether a measurement is to be run: rows measured together are asked
    // for by the first one's name.
    bool wants(const QString &measurement) const;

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
    const RowFilter *m_filter = nullptr;
};
