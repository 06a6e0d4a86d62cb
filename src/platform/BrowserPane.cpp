#include "BrowserPane.h"

#include "Browser.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {

// Qt's platforms for tests and servers can put no window inside another;
// they draw the view without a graphics API anyway.
bool windowsNest()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

} // namespace

BrowserPane::BrowserPane(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_browser(new Browser(window))
{
    if (!windowsNest())
        return;
    m_browser->setWindowFlag(Qt::Window);
    m_browser->installEventFilter(this);
    // Making the window embeds it, through the filter.
    m_browser->createWindow();
}

BrowserPane::~BrowserPane()
{
    // The browser goes first, with its window: the container would delete
    // that window under it.
    delete m_browser;
}

QWidget *BrowserPane::place() const
{
    return m_container ? m_container : m_browser;
}

// Qt makes the browser's window anew when the engine's view first comes in
// (it then draws through the graphics API), and a container holds only the
// window it was given, which has gone by then.
void BrowserPane::embedBrowserWindow()
{
    QWidget *old = m_container;
    m_container = QWidget::createWindowContainer(m_browser->windowHandle(), m_window);
    // Tab and a click reach the page as they did when it was a widget here.
    m_container->setFocusPolicy(m_browser->focusPolicy());
    if (old) {
        m_container->setGeometry(old->geometry());
        m_container->setVisible(old->isVisibleTo(m_window));
        delete old;
    }
}

bool BrowserPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_browser && event->type() == QEvent::WinIdChange && m_browser->windowHandle()
        && m_browser->windowHandle()->parent() == nullptr)
        embedBrowserWindow();
    return QObject::eventFilter(watched, event);
}
