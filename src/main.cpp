#include "app/Form1.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    // The preview's browser engine wants this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelk"));
#ifndef Q_OS_WIN
    // The settings name the Japanese Windows monospace font; elsewhere the
    // IPA or Noto fonts stand in for it.
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ ゴシック"),
        { QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP") });
#endif

    Form1 window;
    window.show();
    return app.exec();
}
