#pragma once

#include <QString>

class ResultTable;

// What keeping unsaved text against a crash costs while typing: the key
// with it on beside off, the main thread's share of one write, and how
// often a long run of typing writes.
class RecoveryScenarios
{
public:
    RecoveryScenarios(const QString &folder, ResultTable &table);
    void run();

private:
    void typingAndCopy(const QString &label, qsizetype bytes, double copyGoalMs);
    void minuteOfTyping();

    QString m_folder;
    ResultTable &m_table;
};
