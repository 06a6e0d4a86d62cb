#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Every request a preview's page makes passes here: only what a page shows
// of its own local files is let through, never the network.
class RequestFilter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    static bool allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
