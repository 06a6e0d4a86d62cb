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
    // A file manager starts the program with the file to open, and nothing more.
    if (const QStringList arguments = QApplication::arguments(); arguments.size() > 1)
        window.OpenAtStart(arguments.at(1));
    return app.exec();
}
