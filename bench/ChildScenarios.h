#pragma once

#include <QStringList>

// What a child process of the bench measures (see ChildProcess): the
// scenario's name, the program folder, then the scenario's own arguments.
class ChildScenarios
{
public:
    // Prints the figures; returns the exit code.
    static int run(const QStringList &arguments);
};
