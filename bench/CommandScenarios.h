#pragma once

#include <QString>
#include <QStringList>

class ResultTable;

// What a user waits for around the document as a whole: the program's
// start-up with its start page, a save, the font and settings commands on
// a large page, and closing it. Each against its goal, beside its peer where it has one.
class CommandScenarios
{
public:
    // The bench starts itself with this argument to time a start-up.
    static constexpr char kStartupArgument[] = "--startup";

    // folder is the program's folder (AppDir) with the prepared settings
    // and start page in it.
    CommandScenarios(const QString &folder, ResultTable &table);

    void run();

    // In the child: shows zelk's main window ("zelk") or a bare window
    // with a browser view ("bare"), loads the start page of the folder that
    // follows, and prints a line once both are there.
    static int runStartup(const QStringList &arguments);

private:
    void startup();
    void save(qsizetype bytes, int runs);
    void command(int button, const QString &name);
    void closeDocument();
    // The 10 MB page the commands and the close work on, written once.
    QString largePage() const;

    QString m_folder;
    ResultTable &m_table;
};
