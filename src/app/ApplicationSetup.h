#pragma once

// What zelk sets up around its QApplication, for the program and for the
// benchmark that runs the same window.
class ApplicationSetup
{
public:
    // Before the QApplication is made.
    static void beforeApplication();
    // Right after it, before the settings are first read.
    static void afterApplication();
};
