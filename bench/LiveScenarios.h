#pragma once

#include "Timings.h"

#include <QString>
#include <QStringList>

class Form1;
class LivePreviewWindow;
class QWebEngineView;
class ResultTable;
class ScreenProbe;

// The live preview window's rows: a refresh until the window shows it,
// beside the web engine loading the same page from its file; typing with
// the window open beside closed; memory of the whole process tree over many
// refreshes. They need a real X display and the real web engine: the bench
// runs them, and only them, when started with kArgument under xvfb-run;
// after it, the groups to run ("typing", "refresh", "memory"), or all.
class LiveScenarios
{
public:
    static constexpr char kArgument[] = "--live";
    // The child process's scenario (see ChildScenarios) for the memory row.
    static constexpr char kMemoryScenario[] = "live-memory";

    LiveScenarios(const QString &folder, ResultTable &table);
    void run(const QStringList &groups);

    // In a child: refreshes the page of path through the window that
    // Ctrl+Alt+P opens, and prints the memory after a few and after many.
    static int runMemory(const QString &path);

private:
    struct Page
    {
        QString label;
        QString text;
        // The text as UTF-8 files, one for each of the marker's colors.
        QString files[2];
        qint64 utf8Bytes = 0;
    };

    Page makePage(const QString &label, qsizetype cp932Bytes) const;
    void typing(const Page &page);
    void refreshes(const Page &page, int runs);
    void memory(const Page &page);

    QString m_folder;
    ResultTable &m_table;
};
