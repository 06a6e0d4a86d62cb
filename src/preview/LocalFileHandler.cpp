#include "LocalFileHandler.h"

#include "Browser.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <algorithm>

namespace {

// A request in CORS mode (a module script, a JSON or CSS module, a load
// marked crossorigin) hands what comes back to the page's script; of those
// only web fonts are served, which no script can read.
bool isReadableByScript(const QWebEngineUrlRequestJob &job)
{
    const QMap<QByteArray, QByteArray> headers = job.requestHeaders();
    return std::any_of(headers.keyBegin(), headers.keyEnd(), [](const QByteArray &name) {
        return name.compare("Origin", Qt::CaseInsensitive) == 0;
    });
}

bool isWebFont(const QFileInfo &file)
{
    static const QStringList kFontSuffixes
        = { QStringLiteral("woff"), QStringLiteral("woff2"), QStringLiteral("ttf"),
            QStringLiteral("otf"),  QStringLiteral("ttc"),   QStringLiteral("eot") };
    return kFontSuffixes.contains(file.suffix(), Qt::CaseInsensitive);
}

} // namespace

void LocalFileHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = Browser::fileUrlOf(job->requestUrl()).toLocalFile();
    const QFileInfo info(path);
    // QFileInfo::isFile is false for folders, devices, pipes and sockets.
    if (path.isEmpty() || !info.isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (isReadableByScript(*job) && !isWebFont(info)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    auto *file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(info).name().toUtf8(), file);
}
