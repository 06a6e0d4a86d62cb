#include "Browser.h"

#include <QDir>

Browser::Browser(QWidget *parent)
    : QWebEngineView(parent)
{
}

QUrl Browser::urlFor(const QString &target)
{
    // A Windows path such as "C:\web\a.html" parses with the scheme "c":
    // only a scheme of two letters or more makes an address.
    const QUrl url(target);
    if (url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QDir::fromNativeSeparators(target));
}

void Browser::Navigate(const QString &target)
{
    navigateTo(urlFor(target));
}

void Browser::Navigate(const NativePath &file)
{
    navigateTo(file.url());
}

void Browser::navigateTo(const QUrl &address)
{
    // The same file again is read afresh: it may just have been saved.
    if (address == url())
        triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
    else
        load(address);
}

void Browser::GoBack()
{
    back();
}

void Browser::GoForward()
{
    forward();
}

void Browser::ShowNotice(const QString &title, const QString &text)
{
    setHtml(QStringLiteral("<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\">"
                           "<title>%1</title></head><body><h1>%1</h1><p>%2</p></body></html>")
                .arg(title.toHtmlEscaped(), text.toHtmlEscaped()));
}

QString Browser::LocationURL() const
{
    return url().toString(QUrl::FullyEncoded);
}
