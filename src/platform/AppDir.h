#pragma once

#include <QString>

// The folder that holds the program's prepared files, and the settings file
// that goes with it.
class AppDir
{
public:
    // Where the prepared zelk.ini, index.html and zelk.hlp are: the
    // executable's folder, or ../share/zelk from it when they are not there
    // (an installed copy), unless overridden.
    static QString path();

    // zelk.ini in path() when that folder and file can be written;
    // otherwise zelk.ini in the user's config folder ("zelk" under the
    // generic config location) when that folder is there and can be
    // written; the prepared one itself, read-only, else.
    static QString settingsFile();
    // Where settingsFile() is the user's: makes the user's config folder and
    // copies the prepared zelk.ini into it when it is not there yet. Once, at
    // start-up, before the settings are first read.
    static void setUpSettingsFile();
    // Whether changed settings can be stored in settingsFile().
    static bool settingsKept();

    // Makes path() return dir instead of the executable's folder (tests use
    // a temporary folder); an empty dir restores the executable's folder.
    static void setOverride(const QString &dir);
};
