#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>

class LocalFileHandler;

// A preview's page: what it shows is untrusted. Its scripts read no local
// file, it reaches no network address, it gets no permission and opens no
// window; it moves to another page only by the program's own loads and
// history steps, or by a link the user clicks. Each page has an
// off-the-record profile of its own.
class PreviewPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit PreviewPage(QObject *parent = nullptr);
    // A page whose local addresses localFiles serves; its profile takes it.
    PreviewPage(LocalFileHandler *localFiles, QObject *parent);

    void triggerAction(WebAction action, bool checked = false) override;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takeUserAction();

    // The user's last click or key on the view, which a link's
    // navigation must follow closely.
    QElapsedTimer m_userAction;
    bool m_historyStepAsked = false;
};
