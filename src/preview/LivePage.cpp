#include "LivePage.h"

#include "Browser.h"
#include "LiveTextHandler.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

LivePage::LivePage(QObject *parent)
    : LivePage(new LiveTextHandler, parent)
{
}

LivePage::LivePage(LiveTextHandler *handler, QObject *parent)
    : PreviewPage(handler, parent)
    , m_handler(handler)
{
}

void LivePage::showText(const QUrl &address, const QByteArray &text, const QByteArray &type)
{
    m_address = address.adjusted(QUrl::RemoveFragment);
    m_handler->setText(m_address, text, type);
    // Tells the new document from the one it replaces, which may still be
    // there when asked.
    ++m_loadNumber;
    const QString name = QStringLiteral("zelkLoad");
    for (const QWebEngineScript &old : scripts().find(name))
        scripts().remove(old);
    QWebEngineScript mark;
    mark.setName(name);
    mark.setInjectionPoint(QWebEngineScript::DocumentCreation);
    mark.setWorldId(QWebEngineScript::ApplicationWorld);
    mark.setSourceCode(QStringLiteral("window.zelkLoad = %1;").arg(m_loadNumber));
    scripts().insert(mark);
    load(m_address);
}

bool LivePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && url.scheme() != QLatin1String(Browser::kLocalScheme)) {
        emit addressRefused(url);
        return false;
    }
    return PreviewPage::acceptNavigationRequest(url, type, isMainFrame);
}

void LivePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                        int lineNumber, const QString &sourceID)
{
    // A page's own logging is no fault of it.
    if (level == InfoMessageLevel)
        return;
    emit scriptMessage(message, QUrl(sourceID), lineNumber);
}

void LivePage::javaScriptAlert(const QUrl &, const QString &msg)
{
    emit scriptMessage(QStringLiteral("alert: ") + msg, {}, 0);
}

bool LivePage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    emit scriptMessage(QStringLiteral("confirm: ") + msg, {}, 0);
    return false;
}

bool LivePage::javaScriptPrompt(const QUrl &, const QString &msg, const QString &, QString *)
{
    emit scriptMessage(QStringLiteral("prompt: ") + msg, {}, 0);
    return false;
}
