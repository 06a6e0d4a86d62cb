#pragma once

#include <QString>
#include <QStringList>

class ResultTable;

// Replace all of 100 000 matches in a 10 MB page, until painted, against
// loading its result; its one undo; and its memory above the document's own.
class SearchScenarios
{
public:
    // The bench starts itself with this argument to measure the memory.
    static constexpr char kMemoryArgument[] = "--replace-all-memory";

    SearchScenarios(const QString &folder, ResultTable &table);

    void run();

    // In the child: arguments are the program folder and the page; prints
    // the resident memory before the replace all, its peak and the text's size.
    static int runMemory(const QStringList &arguments);

private:
    void replaceAllTime(const QString &page);
    void replaceAllMemory(const QString &page);
    // The page, written once: every line holds the searched text once.
    QString page() const;

    QString m_folder;
    ResultTable &m_table;
};
