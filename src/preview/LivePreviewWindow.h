#pragma once

#include "NativePath.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

class LivePage;
class QLabel;
class QListWidget;
class QStackedLayout;
class QWebEnginePage;
class QWebEngineView;

// The page as the editor holds it, in a window of its own, refreshed a
// moment after the text changes. Each refresh loads into a second page,
// unseen, shows it under the shown one once parsed, takes over the shown
// one's scroll there and swaps it in once it has painted, so nothing
// flashes or jumps. A page that hangs or crashes only costs its own
// renderer process: the window says so at its foot and shows the next
// change in a fresh page.
class LivePreviewWindow : public QWidget
{
    Q_OBJECT

public:
    // The editor's whole text as UTF-8, asked only when a refresh is due
    // (never on a key's path).
    using TextSource = std::function<QByteArray()>;

    // A top-level window of owner's: hidden with owner, so it never keeps
    // the application running, and deleted with it.
    LivePreviewWindow(TextSource text, QWidget *owner);
    ~LivePreviewWindow() override;

    // The document was replaced or saved: shown at once. An empty path is
    // a new document (無題), whose references resolve in the program's folder.
    void showDocument(const NativePath &path);
    // Schedules a refresh: 300 ms after the last change, and at least once
    // a second while changes go on.
    void textChanged();
    // Back from a followed link to the document being edited (F5, and the
    // button at the foot).
    void showLiveDocument();

    // The page on screen.
    QWebEnginePage *shownPage() const;
    // What the foot says about the page (a hang, a crash, a refused
    // address, a file shown instead of the document); empty for nothing.
    QString footNote() const;
    // The page's script messages, newest first.
    QStringList messages() const;

signals:
    // Double-click on a message of an inline script of the edited
    // document: line counts from 1 in the editor's text.
    void lineActivated(int line);
    // A refresh's page is on screen, scroll restored.
    void refreshed();
    // The window is about to close: its place is worth keeping.
    void closing();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Message
    {
        QString text;
        int line = 0;
    };

    void refreshWhenFree();
    void startRefresh();
    void waitForParse(int generation);
    void documentParsed(int generation);
    void restoreScrollAndWait(int generation);
    void probePending();
    void waitForPaint(int generation);
    void swapInOnceDrawn(int generation);
    void swapIn();
    void refreshWhenDue();
    void setUnder(int slot, bool loading);
    void abandonRefresh(const QString &note);
    LivePage *newPage(QWebEngineView *view);
    void freshPage(int slot);
    void addMessage(int slot, const QString &text, const QUrl &source, int line);
    void showMessages();
    void setFootNote(const QString &note);
    int slotOf(const QObject *page) const;

    TextSource m_text;
    QUrl m_address;
    QByteArray m_type;

    QStackedLayout *m_stack;
    QWebEngineView *m_views[2];
    LivePage *m_pages[2] = {};
    QList<Message> m_messages[2];
    int m_shown = 0;

    QLabel *m_foot;
    QListWidget *m_list;

    QTimer m_pause;
    QTimer m_deadline;
    QTimer m_probe;
    QElapsedTimer m_lastAnswer;
    QElapsedTimer m_loaded;
    qint64 m_hungAfterMs = 0;
    // A refresh is due but waits for the one under way, for the window to
    // be shown or for the user to come back from a followed link.
    bool m_due = true;
    bool m_refreshing = false;
    bool m_showingFile = false;
    // Tells a refresh's late answers from the current one's.
    int m_generation = 0;
    int m_parsedGeneration = 0;
    QPointF m_scroll;
};
