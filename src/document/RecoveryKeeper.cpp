#include "RecoveryKeeper.h"

#include "AppError.h"
#include "Document.h"
#include "RecoveryFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Below a second, so that the write itself fits in the second.
constexpr int kDeadlineMs = 800;
constexpr int kPauseMs = 400;
constexpr int kWriteSpacingMs = 1000;

std::unique_ptr<QLockFile> lockFor(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(RecoveryKeeper::lockPathOf(path));
    // A lock of a running process is never taken over, however old it is.
    lock->setStaleLockTime(0);
    lock->tryLock(0);
    return lock;
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Document &document)
    : QObject(&document)
    , m_document(document)
    , m_copy(document.editor())
    , m_worker(new QObject)
{
    try {
        RecoveryFile::folder();
    } catch (const AppError &) {
        // Said at the first write, which tries again.
    }
    m_path
        = QDir(RecoveryFile::folderPath())
              .filePath(
                  QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz-"))
                  + QString::number(QCoreApplication::applicationPid()) + RecoveryFile::suffix());
    m_lock = lockFor(m_path);

    m_deadline.setSingleShot(true);
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_deadline, &QTimer::timeout, this, &RecoveryKeeper::keepNow);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryKeeper::keepNow);
    connect(&m_document, &Document::textChanged, this, &RecoveryKeeper::textChanged);
    connect(&m_document, &Document::replacedOrSaved, this, [this] {
        // A restored document is unsaved from the start.
        if (m_document.isModified())
            keepNow();
        else
            removeFile();
    });
    connect(&m_document, &Document::changesDropped, this, &RecoveryKeeper::removeFile);

    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

RecoveryKeeper::~RecoveryKeeper()
{
    removeFile();
    waitForWorker();
    m_thread.quit();
    m_thread.wait();
}

QString RecoveryKeeper::lockPathOf(const QString &path)
{
    return path + QStringLiteral(".lock");
}

void RecoveryKeeper::adopt(const QString &path, std::unique_ptr<QLockFile> lock)
{
    removeFile();
    waitForWorker();
    m_path = path;
    m_lock = std::move(lock);
}

void RecoveryKeeper::waitForWorker()
{
    m_copy.finish();
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void RecoveryKeeper::textChanged()
{
    if (!m_document.isModified())
        return;
    if (!m_deadline.isActive())
        m_deadline.start(kDeadlineMs);
    m_pause.start();
}

void RecoveryKeeper::keepNow()
{
    m_deadline.stop();
    m_pause.stop();
    if (!m_document.isModified())
        return;
    // A change right after a write waits for the second to be full; it is
    // then still kept within a second of itself.
    if (m_sinceWrite.isValid() && m_sinceWrite.elapsed() < kWriteSpacingMs) {
        m_deadline.start(int(kWriteSpacingMs - m_sinceWrite.elapsed()));
        return;
    }
    m_sinceWrite.start();
    if (!m_lock->isLocked())
        m_lock = lockFor(m_path);
    // Copied here, where the text is the editor's, over turns of the event
    // loop; written on the worker.
    m_copy.start([this](QByteArray utf8) { write(m_document.recoveryContents(std::move(utf8))); });
}

void RecoveryKeeper::write(RecoveryFile::Contents contents)
{
    // Moved, so that the text is let go on the worker, not here.
    onWorker([this, path = m_path, contents = std::move(contents)] {
        try {
            RecoveryFile::folder();
            RecoveryFile::write(path, contents);
        } catch (const AppError &error) {
            QMetaObject::invokeMethod(this, [this, description = error.description()] {
                if (m_failureTold)
                    return;
                m_failureTold = true;
                emit writeFailed(description);
            });
        }
    });
}

void RecoveryKeeper::removeFile()
{
    m_copy.cancel();
    m_deadline.stop();
    m_pause.stop();
    onWorker([path = m_path] { QFile::remove(path); });
}

void RecoveryKeeper::onWorker(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}
