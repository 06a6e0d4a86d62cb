#include "RequestFilter.h"

#include "Browser.h"

#include <QMimeDatabase>

namespace {

// A file taken as a style sheet or a script hands its rules or its globals
// to the page's script: only files named as such are taken so, as a
// browser's strict type check would, and never a user's notes or settings.
bool isNamedAs(const QUrl &url, const QString &type)
{
    return QMimeDatabase().mimeTypeForFile(url.path(), QMimeDatabase::MatchExtension).name()
        == type;
}

} // namespace

bool RequestFilter::allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type)
{
    // Inline content (the program's own notices among it) reads nothing.
    if (url.scheme() != QLatin1String(Browser::kLocalScheme) && url.scheme() != u"data")
        return false;
    // What a page shows; not what a script reads (fetch, XMLHttpRequest,
    // workers), prefetches, pings or plug-ins.
    const bool local = url.scheme() == QLatin1String(Browser::kLocalScheme);
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return !local || isNamedAs(url, QStringLiteral("text/css"));
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return !local || isNamedAs(url, QStringLiteral("application/javascript"));
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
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
