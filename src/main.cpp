#include "ApplicationSetup.h"
#include "Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ApplicationSetup::beforeApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelk"));
    ApplicationSetup::afterApplication();

    Form1 window;
    window.show();
    window.offerRecovery();
    // A file manager starts the program with the file to open, and nothing
    // more. QApplication has taken its own options out of argv; on Unix the
    // name is kept as its bytes, which need not be UTF-8.
#ifdef Q_OS_UNIX
    if (argc > 1)
        window.OpenAtStart(NativePath::fromNative(argv[1]));
#else
    if (const QStringList arguments = QApplication::arguments(); arguments.size() > 1)
        window.OpenAtStart(arguments.at(1));
#endif
    return app.exec();
}
