#include "AppDir.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

// Prints, as the user it runs as, the settings file AppDir chooses for the
// program folder given (without one, for the folder it finds from its own),
// then whether that user may write it; tst_appdir runs it as another user
// when root's permissions would not bind, and from copies of an installation.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 2)
        return 2;
    if (argc == 2)
        AppDir::setOverride(QString::fromLocal8Bit(argv[1]));
    const QString file = AppDir::settingsFile();
    QTextStream(stdout) << file << '\n'
                        << (QFileInfo(file).isWritable() ? "writable" : "read-only") << '\n';
    return 0;
}
