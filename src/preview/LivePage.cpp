#include "LivePage.h"

#include "Browser.h"
#include "LiveTextHandler.h"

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
