#include "AppDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

// Sets up the settings file as the program's start does (not with
// --no-set-up after the folder), as the user it runs as, and prints the one
// AppDir chooses for the program folder given (without one, for the folder
// it finds from its own), then whether that user may write it; tst_appdir
// runs it as another user when root's permissions would not bind, and from
// copies of an installation.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 3 || (argc == 3 && qstrcmp(argv[2], "--no-set-up") != 0))
        return 2;
    if (argc >= 2)
        AppDir::setOverride(QString::fromLocal8Bit(argv[1]));
    if (argc < 3)
        AppDir::setUpSettingsFile();
    const QString file = AppDir::settingsFile();
    QTextStream(stdout) << file << '\n'
                        << (QFileInfo(file).isWritable() ? "writable" : "read-only") << '\n';
    return 0;
}
