#pragma once

#include "Browser.h"

#include <QObject>

class DeferredStart;
class QWidget;
class QWindow;

// The preview in a window. Where windows may hold windows, the browser is a
// window of its own inside it: a window that has a view drawn through the
// graphics API among its widgets is put on the screen whole, through that
// API, at every repaint of any of them (every key typed in the editor
// beside it). With the browser apart, only its own window goes that way,
// and the rest of the window flushes just the part that changed.
//
// The browser's page, which starts the engine, is set up when
// DeferredStart says, or sooner by anything that needs it.
class BrowserPane : public QObject
{
    Q_OBJECT

public:
    // The browser's page is made by makePage (see Browser::setPageMaker).
    BrowserPane(QWidget *window, Browser::PageMaker makePage);
    ~BrowserPane() override;

    Browser *browser() const { return m_browser; }
    // The widget of the window that holds the browser's place.
    QWidget *place() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void embedBrowserWindow();
    void pageSetUp();

    Browser *m_browser;
    DeferredStart *m_start;
    QWindow *m_host = nullptr;
    QWidget *m_container = nullptr;
};
