#pragma once

#include <QString>

// The folder that holds the program, and the settings file that goes with it.
class AppDir
{
public:
    // The program's folder: the executable's, unless overridden.
    static QString path();

    // zelk.ini beside the program when its folder and file can be written;
    // otherwise zelk.ini in the user's config folder ("zelk" under the
    // generic config location), copied there from the one beside the
    // program when it is not there yet.
    static QString settingsFile();

    // Makes path() return dir instead of the executable's folder (tests use
    // a temporary folder); an empty dir restores the executable's folder.
    static void setOverride(const QString &dir);
};
