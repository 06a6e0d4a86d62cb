/*
 * One executable with several roles, chosen by its first argument: a child role returns its own
 * exit code at once, otherwise the scenarios fill one table that is printed at the end. The child
 * roles branch off before the temporary program folder is made, so they do not get it from here.
 * For the scenarios, the folder is in force before the first of them is constructed.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "ChildProcess.h"
#include "ChildScenarios.h"
#include "CommandScenarios.h"
#include "LiveScenarios.h"
#include "Measurements.h"
#include "PeakMemory.h"
#include "RecoveryScenarios.h"
#include "ResultTable.h"
#include "RowFilter.h"
#include "SearchScenarios.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// A program folder of its own, with the prepared settings and start page,
// so the bench never reads or writes the user's settings.
bool prepareProgramFolder(const QString &folder)
{
    const QDir resources(QStringLiteral(ZELK_RESOURCES));
    for (const QString &name : { u"zelk.ini"_qs, u"index.html"_qs }) {
        if (!QFile::copy(resources.filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    // Reached only when both copies succeeded; after a failure the override is left unset and main
    // stops with 1.
    AppDir::setOverride(folder);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set wins: with QT_QPA_PLATFORM=xcb the windows go to the X display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicationSetup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelk_bench"));
    ApplicationSetup::afterApplication();

    QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String(PeakMemory::kArgument))
        return PeakMemory::runChild(arguments.mid(1));
    if (!arguments.isEmpty() && arguments.first() == QLatin1String(ChildProcess::kArgument))
        return ChildScenarios::run(arguments.mid(1));
    if (!arguments.isEmpty()
        && arguments.first() == QLatin1String(CommandScenarios::kStartupArgument))
        return CommandScenarios::runStartup(arguments.mid(1));
    if (!arguments.isEmpty()
        && arguments.first() == QLatin1String(SearchScenarios::kMemoryArgument))
        return SearchScenarios::runMemory(arguments.mid(1));

    // Built after the child roles have returned, so their arguments are never read as a row
    // filter.
    const RowFilter filter(arguments);
    if (!filter.isValid()) {
        QTextStream(stderr) << "usage: zelk_bench [--rows REGEX]\n";
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !prepareProgramFolder(folder.path())) {
        QTextStream(stderr) << "zelk_bench: cannot prepare a program folder\n";
        return 1;
    }
    ResultTable table;
    // The table is given the filter's address; the filter is declared earlier and so is destroyed
    // after the table.
    table.setFilter(&filter);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String(LiveScenarios::kArgument)) {
        LiveScenarios(folder.path(), table).run(arguments.mid(1));
    } else {
        // Each group is a temporary that is destroyed before the next is constructed, while all
        // four work with the same folder and table.
        Measurements(folder.path(), table).run();
        CommandScenarios(folder.path(), table).run();
        SearchScenarios(folder.path(), table).run();
        RecoveryScenarios(folder.path(), table).run();
    }
    QTextStream out(stdout);
    table.print(out);
    return 0;
}
