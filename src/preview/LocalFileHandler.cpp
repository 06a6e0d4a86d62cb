#include "LocalFileHandler.h"

#include "AppError.h"
#include "Browser.h"
#include "RegularFile.h"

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
    const NativePath path = NativePath::fromLocalUrl(Browser::fileUrlOf(job->requestUrl()));
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QFileInfo name(path.display());
    if (isReadableByScript(*job) && !isWebFont(name)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // A page may ask for many files that are not there: those are refused
    // by their name alone (where Qt reaches the file by it), without an
    // error to word. The rest are regular
    // files only, asked of the opened file: a folder is never listed, and a
    // device or named pipe never read.
    if (path.isQtNameable() && !name.isFile()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    std::unique_ptr<QFile> file;
    try {
        file = RegularFile(path, QString()).takeDevice();
    } catch (const AppError &) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray type
        = QMimeDatabase().mimeTypeForFileNameAndData(path.display(), file.get()).name().toUtf8();
    file->setParent(job);
    job->reply(type, file.release());
}
