#include "RequestFilter.h"

#include "Browser.h"

bool RequestFilter::allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type)
{
    // Inline content (the program's own notices among it) reads nothing.
    if (url.scheme() != QLatin1String(Browser::kLocalScheme) && url.scheme() != u"data")
        return false;
    // What a page shows; not what a script reads (fetch, XMLHttpRequest,
    // workers), prefetches, pings or plug-ins.
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        return true;
    default:
        return false;
    }
}

void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!allows(info.requestUrl(), info.resourceType()))
        info.block(true);
}
