#include "Browser.h"

#include "DroppedFile.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>

Browser::Browser(QWidget *parent)
    : QWebEngineView(parent)
{
}

void Browser::setPageMaker(PageMaker make)
{
    m_makePage = std::move(make);
}

void Browser::setUpPage()
{
    if (!m_makePage)
        return;
    const auto make = std::exchange(m_makePage, nullptr);
    setPage(make(this));
    emit pageSetUp();
}

QWebEnginePage *Browser::page() const
{
    const_cast<Browser *>(this)->setUpPage();
    return QWebEngineView::page();
}

QString Browser::title() const
{
    return page()->title();
}

void Browser::setHtml(const QString &html, const QUrl &baseUrl)
{
    page()->setHtml(html, baseUrl);
}

void Browser::showEvent(QShowEvent *event)
{
    if (isPageSetUp())
        QWebEngineView::showEvent(event);
    else
        QWidget::showEvent(event);
}

void Browser::hideEvent(QHideEvent *event)
{
    if (isPageSetUp())
        QWebEngineView::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void Browser::closeEvent(QCloseEvent *event)
{
    if (isPageSetUp())
        QWebEngineView::closeEvent(event);
    else
        QWidget::closeEvent(event);
}

QUrl Browser::urlFor(const QString &target)
{
    // A Windows path such as "C:\web\a.html" parses with the scheme "c":
    // only a scheme of two letters or more makes an address.
    const QUrl url(target);
    if (url.scheme().size() > 1)
        return shownUrlOf(url);
    return shownUrlOf(QUrl::fromLocalFile(QDir::fromNativeSeparators(target)));
}

QUrl Browser::shownUrlOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    QUrl shown = url;
    shown.setScheme(QLatin1String(kLocalScheme));
    shown.setAuthority(QString());
    return shown;
}

QUrl Browser::fileUrlOf(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kLocalScheme))
        return url;
    // The path's escapes stay as they are: they may carry a name's bytes
    // that are no UTF-8.
    QUrl file = url;
    file.setScheme(QStringLiteral("file"));
    return file;
}

QWindow *Browser::createWindow()
{
    create();
    return windowHandle();
}

void Browser::takeDrag(QEvent *drag)
{
    // Straight to the handlers: Qt would hand the drag on to the widget that
    // took it first, the one holding the place.
    QWebEngineView::event(drag);
}

void Browser::Navigate(const QString &target)
{
    navigateTo(urlFor(target));
}

void Browser::Navigate(const NativePath &file)
{
    navigateTo(shownUrlOf(file.url()));
}

void Browser::navigateTo(const QUrl &address)
{
    setUpPage();
    // The same file again is read afresh: it may just have been saved.
    if (address == url())
        triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    else
        load(address);
}

void Browser::GoBack()
{
    setUpPage();
    back();
}

void Browser::GoForward()
{
    setUpPage();
    forward();
}

void Browser::showNotice(const QString &title, const QString &text)
{
    setHtml(QStringLiteral("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
                           "<title>%1</title></head><body><h1>%1</h1><p>%2</p></body></html>")
                .arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
}

QString Browser::LocationURL() const
{
    return fileUrlOf(page()->url()).toString(QUrl::FullyEncoded);
}

void Browser::dragEnterEvent(QDragEnterEvent *event)
{
    if (!FirstDroppedFile(event->mimeData()->urls()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    // The view hands the drag to its page.
    setUpPage();
    QWebEngineView::dragEnterEvent(event);
}

void Browser::dragMoveEvent(QDragMoveEvent *event)
{
    if (FirstDroppedFile(event->mimeData()->urls()).isEmpty())
        QWebEngineView::dragMoveEvent(event);
    else
        event->acceptProposedAction();
}

void Browser::dropEvent(QDropEvent *event)
{
    if (FirstDroppedFile(event->mimeData()->urls()).isEmpty()) {
        QWebEngineView::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(event->mimeData()->urls());
}
