#pragma once

#include "LocalFileHandler.h"

#include <QByteArray>
#include <QUrl>

// Serves one address from the text it is given, the editor's text that is
// not yet on disk, and every other one from the files they name: relative
// references of the text resolve against its address's folder.
class LiveTextHandler : public LocalFileHandler
{
    Q_OBJECT

public:
    using LocalFileHandler::LocalFileHandler;

    // type is the reply's full content type, its charset included: it
    // overrides what the text's own <meta charset> says.
    void setText(const QUrl &address, const QByteArray &text, const QByteArray &type);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QUrl m_address;
    QByteArray m_text;
    QByteArray m_type;
};
