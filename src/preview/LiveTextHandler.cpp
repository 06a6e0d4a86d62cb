/*
 * Answers a request for the address last set with the bytes held in memory, ignoring the request's
 * query and fragment, and passes other requests, or all while that address is empty, to
 * LocalFileHandler.
 */
#include "LiveTextHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

void LiveTextHandler::setText(const QUrl &address, const QByteArray &text, const QByteArray &type)
{
    m_address = address;
    m_text = text;
    m_type = type;
}

void LiveTextHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (m_address.isEmpty()
        || job->requestUrl().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) != m_address) {
        LocalFileHandler::requestStarted(job);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(m_text);
    buffer->open(QIODevice::ReadOnly);
    job->reply(m_type, buffer);
}
