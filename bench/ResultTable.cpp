#include "ResultTable.h"

#include "RowFilter.h"

#include <QTextStream>
#include <array>

namespace {

constexpr int kColumns = 7;
using Cells = std::array<QString, kColumns>;

Cells cellsOf(const ResultTable::Row &row)
{
    return { row.measurement, row.size, row.ours, row.goal, row.peer, row.ratio, row.verdict };
}

const Cells kHeader
    = { QStringLiteral("measurement"), QStringLiteral("size"),      QStringLiteral("ours (ms)"),
        QStringLiteral("goal"),        QStringLiteral("peer (ms)"), QStringLiteral("ratio"),
        QStringLiteral("verdict") };

} // namespace

bool ResultTable::wants(const QString &measurement) const
{
    return !m_filter || m_filter->wants(measurement);
}

void ResultTable::add(const Row &row)
{
    m_lines.append({ row, {} });
}

void ResultTable::addNote(const QString &text)
{
    m_lines.append({ {}, u"note: "_qs + text });
}

void ResultTable::addWarning(const QString &text)
{
    m_lines.append({ {}, u"WARNING: "_qs + text });
}

void ResultTable::print(QTextStream &out) const
{
    std::array<qsizetype, kColumns> widths {};
    const auto widen = [&widths](const Cells &cells) {
        for (int i = 0; i < kColumns; ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    };
    widen(kHeader);
    for (const Line &line : m_lines) {
        if (line.note.isEmpty())
            widen(cellsOf(line.row));
    }
    const auto printCells = [&](const Cells &cells) {
        for (int i = 0; i < kColumns; ++i)
            out << "| " << cells[i].leftJustified(widths[i]) << ' ';
        out << "|\n";
    };
    printCells(kHeader);
    for (int i = 0; i < kColumns; ++i)
        out << '|' << QString(widths[i] + 2, u'-');
    out << "|\n";
    for (const Line &line : m_lines) {
        if (line.note.isEmpty())
            printCells(cellsOf(line.row));
        else
            out << "  " << line.note << '\n';
    }
    out.flush();
}
