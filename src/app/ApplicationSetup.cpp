#include "ApplicationSetup.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void ApplicationSetup::beforeApplication()
{
    // The preview's browser engine wants this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void ApplicationSetup::afterApplication()
{
    // zelk speaks Japanese whatever the system's locale: Qt's own dialogs
    // and buttons too.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);

#ifndef Q_OS_WIN
    // The settings name the Japanese Windows monospace font; elsewhere the
    // IPA or Noto fonts stand in for it.
    QFont::insertSubstitutions(
        QStringLiteral("ＭＳ ゴシック"),
        { QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP") });
#endif
}
