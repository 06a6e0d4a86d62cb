#include "ApplicationSetup.h"

#include <QCoreApplication>
#include <QFont>

void ApplicationSetup::beforeApplication()
{
    // The preview's browser engine wants this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ApplicationSetup::afterApplication()
{
#ifndef Q_OS_WIN
    // The settings name the Japanese Windows monospace font; elsewhere the
    // IPA or Noto fonts stand in for it.
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ ゴシック"),
        { QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP") });
#endif
}
