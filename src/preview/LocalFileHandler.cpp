#include "LocalFileHandler.h"

#include "Browser.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

void LocalFileHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = Browser::fileUrlOf(job->requestUrl()).toLocalFile();
    const QFileInfo info(path);
    // QFileInfo::isFile is false for folders, devices, pipes and sockets.
    if (path.isEmpty() || !info.isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(info).name().toUtf8(), file);
}
