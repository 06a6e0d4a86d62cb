#pragma once

#include "DeskDisplay.h"
#include "DeskProgram.h"
#include "Timings.h"

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class DamageWatch;
class ResultTable;
class RowFilter;

// What a user waits for at the desktop: zelk, geany and kwrite started as
// processes on the same X display with a window manager, driven by the same
// real key events, each timed from the key press until its window changed
// on the screen.
class DeskScenarios
{
public:
    DeskScenarios(DeskDisplay &display, const QString &zelkFolder, const QString &pageFolder,
                  const RowFilter &filter, ResultTable &table);
    ~DeskScenarios();

    void run();

private:
    // A program showing a file, its window watched.
    struct Session
    {
        std::unique_ptr<DeskProgram> program;
        XWindow window = 0;
        std::unique_ptr<DamageWatch> watch;
    };
    using PerProgram = QMap<QString, Timings>;

    std::unique_ptr<DeskProgram> program(DeskProgram::Kind kind) const;
    QList<DeskProgram::Kind> allPrograms() const;
    QString page(qsizetype megabytes);
    // Starts the program on path (empty: a new document) and waits until
    // its window shows it, placed as the others and focused.
    std::optional<Session> open(DeskProgram::Kind kind, const QString &path);
    void settle(Session &session);
    // Waits until the program's main thread has been idle for a while: it
    // has handled every key sent to it; false if it never was in time.
    bool waitIdle(Session &session, int timeoutMs);
    // From the key press until the window changed; none if it never did.
    std::optional<double> keyTime(Session &session, const char *key,
                                  const char *modifier = nullptr);
    void tap(Session &session, const char *key, const char *modifier = nullptr);

    void emptyDocument();
    void endOfPage(qsizetype megabytes, const QString &row, double ratioGoal);
    void deepEdits();
    void endOfLargestPage();
    void largePaste();
    void largeOpen();
    void startup();

    // From the last of 30 key presses a second until the window stops changing.
    std::optional<double> holdKey(Session &session);
    std::optional<double> timeOpen(DeskProgram::Kind kind, const QString &path);
    // Adds the program's start-up until it took a key, and for a window with
    // a web view, until its start page was painted; false if it never took it.
    bool timeStartup(DeskProgram::Kind kind, PerProgram &timings, PerProgram &previews);

    void addAgainstBestPeer(const QString &row, const QString &size, const PerProgram &timings,
                            double ratioGoal);
    void addAgainstLimit(const QString &row, const QString &size, const PerProgram &timings,
                         double limitMs, const QString &goal);
    void addPeers(const PerProgram &timings, const QString &size);
    // Notes a round that never changed the program's window.
    void miss(const QString &row, const QString &name);
    void warnMissing(const QString &row);

    DeskDisplay &m_display;
    QString m_zelkFolder;
    QString m_pageFolder;
    const RowFilter &m_filter;
    ResultTable &m_table;
    QMap<qsizetype, QString> m_pages;
    std::optional<double> m_zelkKey10;
    QMap<QString, QMap<QString, int>> m_missed;
};
