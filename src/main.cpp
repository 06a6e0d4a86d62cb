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
    return app.exec();
}
