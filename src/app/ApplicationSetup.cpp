#include "ApplicationSetup.h"

#include "AppDir.h"
#include "PreviewSafety.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// The highest bound glibc itself raises its threshold to, on 64-bit systems.
constexpr int kLargestHeapBlock = 32 << 20;
#endif

} // namespace

void ApplicationSetup::beforeApplication()
{
    // The preview's browser engine wants this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PreviewSafety::beforeApplication();

#ifdef __GLIBC__
    // glibc maps every block above 128 KiB afresh and unmaps it when it is
    // freed, until the first such free raises that bound: until then each
    // large buffer (a flushed window image, an opened file's text and
    // styles) costs a page fault per page, where later ones reuse memory.
    // Its own highest bound from the start makes the first ones as cheap.
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
#endif
}

void ApplicationSetup::afterApplication()
{
    AppDir::setUpSettingsFile();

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
