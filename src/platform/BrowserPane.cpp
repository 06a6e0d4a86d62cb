#include "BrowserPane.h"

#include "DeferredStart.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QWindow>

namespace {

// Qt's platforms for tests and servers can put no window inside another;
// they draw the view without a graphics API anyway.
bool windowsNest()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

// Holds the browser's window inside the main window's. Between the two, it
// keeps the browser's window a window of its own for the keyboard: Qt hands
// the focus of a widget's window that sits right inside another widget's to
// the outer one, and the page would get no key.
class HostWindow : public QWindow
{
protected:
    // Its windows are made anew when the main window takes it in.
    void showEvent(QShowEvent *event) override
    {
        QWindow::showEvent(event);
        for (QWindow *browser : findChildren<QWindow *>(QString(), Qt::FindDirectChildrenOnly))
            browser->show();
    }

    // Tab onto the container brings the keyboard here: it belongs to the
    // browser.
    void focusInEvent(QFocusEvent *event) override
    {
        QWindow::focusInEvent(event);
        if (QWindow *browser = findChild<QWindow *>(QString(), Qt::FindDirectChildrenOnly))
            browser->requestActivate();
    }

    void resizeEvent(QResizeEvent *event) override
    {
        for (QWindow *browser : findChildren<QWindow *>(QString(), Qt::FindDirectChildrenOnly))
            browser->resize(event->size());
    }
};

} // namespace

BrowserPane::BrowserPane(QWidget *window, Browser::PageMaker makePage)
    : QObject(window)
    , m_browser(new Browser(window))
    , m_start(new DeferredStart(window))
{
    m_browser->setPageMaker(std::move(makePage));
    connect(m_start, &DeferredStart::due, m_browser, &Browser::setUpPage);
    connect(m_browser, &Browser::pageSetUp, this, &BrowserPane::pageSetUp);

    if (!windowsNest())
        return;
    m_browser->setWindowFlag(Qt::Window);
    m_host = new HostWindow;
    m_container = QWidget::createWindowContainer(m_host, window);
    // Tab reaches the page as it did when the browser was a widget here; a
    // click goes to the browser's own window.
    m_container->setFocusPolicy(Qt::TabFocus);
    m_browser->installEventFilter(this);
    // The main window hands a drop over the browser's place to the container.
    m_container->installEventFilter(this);

    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!focus || focus != m_browser->windowHandle())
            return;
        // Where the keys now go, the editor's caret is not to blink on.
        if (QApplication::focusWidget() && !m_browser->isAncestorOf(QApplication::focusWidget()))
            QApplication::focusWidget()->clearFocus();
        // Come by Tab, the keys go to the page, not to the view around it.
        if (!m_browser->focusWidget())
            m_browser->setFocus(Qt::TabFocusReason);
    });
}

BrowserPane::~BrowserPane()
{
    // The browser goes first, with its window: the container would delete
    // that window with its own.
    delete m_browser;
}

QWidget *BrowserPane::place() const
{
    return m_container ? m_container : m_browser;
}

void BrowserPane::pageSetUp()
{
    m_start->stop();
    if (!m_container)
        return;
    // Made only now, once, with the engine's view in it: made before, it
    // would be made anew for the graphics API that the view draws with.
    // Sized first when the host has its size, or its first showing would
    // shrink it to the view's hint of nothing. Making it embeds it,
    // through the filter.
    if (!m_host->size().isEmpty())
        m_browser->resize(m_host->size());
    m_browser->createWindow();
}

// Into the host when it is made, and again if Qt makes it anew.
void BrowserPane::embedBrowserWindow()
{
    QWindow *own = m_browser->windowHandle();
    own->setParent(m_host);
    own->setGeometry(0, 0, m_host->width(), m_host->height());
    if (m_host->isVisible())
        own->show();
}

bool BrowserPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            // The browser fills the container: the places are the same.
            m_browser->takeDrag(event);
            return true;
        default:
            return false;
        }
    }
    if (watched == m_browser && event->type() == QEvent::WinIdChange && m_browser->windowHandle()
        && m_browser->windowHandle()->parent() == nullptr)
        embedBrowserWindow();
    return QObject::eventFilter(watched, event);
}
