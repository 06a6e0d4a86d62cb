#pragma once

#include "Form1.h"

#include <QProcess>
#include <QTest>

// Helpers of the tests that work the main window on a real X display.
namespace X11Steps {

constexpr int kTimeout = 20000;

// Runs another X program to its end, handling events meanwhile: our side
// may have to answer it (a clipboard request, a key).
inline bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForStarted()
        && QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, kTimeout)
        && process.exitCode() == 0;
}

// Shows the window and waits until it and its editor have the keyboard.
inline bool showActive(Form1 &form)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    form.activateWindow();
    form.RichTextBox1->setFocus();
    return QTest::qWaitForWindowActive(&form);
}

} // namespace X11Steps
