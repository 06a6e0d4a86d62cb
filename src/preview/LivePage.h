#pragma once

#include "PreviewPage.h"

class LiveTextHandler;

// A page of the live preview window: the pane's rules, the editor's text
// served at the document's own address, and what the page says to its
// user (script errors, warnings, alert, confirm and prompt) told as
// messages instead of shown in a box.
class LivePage : public PreviewPage
{
    Q_OBJECT

public:
    explicit LivePage(QObject *parent = nullptr);

    // Loads the text as the page at address; every other address of the
    // page is a file.
    void showText(const QUrl &address, const QByteArray &text, const QByteArray &type);
    // The address showText() gave, without a fragment; empty before.
    const QUrl &liveAddress() const { return m_address; }
    // Counts showText(); the document of the latest one holds this number
    // as window.zelkLoad in the application world from its creation on.
    int loadNumber() const { return m_loadNumber; }

signals:
    // line counts from 1 in the shown text's own source (the editor's text
    // for an inline script of the live page), 0 where there is none.
    void scriptMessage(const QString &text, const QUrl &source, int line);
    // A link or a script wanted to show an address that is no local file.
    void addressRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                          const QString &defaultValue, QString *result) override;

private:
    LivePage(LiveTextHandler *handler, QObject *parent);

    LiveTextHandler *m_handler;
    QUrl m_address;
    int m_loadNumber = 0;
};
