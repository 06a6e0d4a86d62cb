#pragma once

#include <QWebEngineUrlSchemeHandler>

// Serves a preview's local addresses from the files they name: regular
// files only, so a folder is never listed and a device or a named pipe is
// never read.
class LocalFileHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
