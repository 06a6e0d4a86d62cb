/*
 * Times the desktop scenarios and prints their results as one table. The display is opened first,
 * then the two temporary folders, and the scenarios keep references to the display, filter and
 * table, so those must outlive the run. It exits with 2 for bad arguments, 1 when the display or
 * the folders cannot be had, and 0 once the table is printed.
 */
#include "DeskDisplay.h"
#include "DeskScenarios.h"
#include "ResultTable.h"
#include "RowFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// zelk as it is built, in a program folder of its own with the prepared
// settings and start page beside it, which is where it looks for them.
bool prepareZelkFolder(const QString &folder)
{
    // QFile::copy never overwrites, so a folder that already holds one of these names makes this
    // return false.
    const QDir resources(QStringLiteral(ZELK_RESOURCES));
    for (const QString &name : { u"zelk.ini"_qs, u"index.html"_qs, u"zelk.hlp"_qs }) {
        if (!QFile::copy(resources.filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    return QFile::copy(QStringLiteral(ZELK_PROGRAM), QDir(folder).filePath(u"zelk"_qs));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const RowFilter filter(arguments);
    // Tested after the filter was built from the list: an argument still left in it is a usage
    // error.
    if (!filter.isValid() || !arguments.isEmpty()) {
        err << "usage: zelk_deskbench [--rows REGEX]\n";
        return 2;
    }
    DeskDisplay display;
    if (!display.isOpen()) {
        err << "zelk_deskbench: needs an X display with XTEST and DAMAGE (and a window manager)\n";
        return 1;
    }
    QTemporaryDir zelkFolder;
    QTemporaryDir pageFolder;
    if (!zelkFolder.isValid() || !pageFolder.isValid() || !prepareZelkFolder(zelkFolder.path())) {
        err << "zelk_deskbench: cannot prepare zelk's program folder\n";
        return 1;
    }
    ResultTable table;
#ifndef NDEBUG
    table.addWarning(u"not a Release build: these numbers say nothing"_qs);
#endif
    table.addNote(u"zelk, geany and kwrite as processes on one X display with openbox; real key "
                  "events (XTEST); from the key press until XDamage reports the window changed; "
                  "min / median / max of several rounds"_qs);
    // The temporary is destroyed at the end of this statement, before the table is printed and
    // while the display and both folders still exist.
    DeskScenarios(display, zelkFolder.path(), pageFolder.path(), filter, table).run();
    QTextStream out(stdout);
    table.print(out);
    return 0;
}
