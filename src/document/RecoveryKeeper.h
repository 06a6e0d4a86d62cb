#pragma once

#include "RecoveryFile.h"
#include "TextCopy.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <memory>

class Document;

// Keeps the document's unsaved text in a recovery file of this process, so
// that a crash, a kill or a power cut loses at most the last second of it.
// The text is copied here, a slice at a time, and written by a worker
// thread; the file goes when the changes are saved or let go, or another
// document replaces them. A lock beside the file says that this process
// still runs.
class RecoveryKeeper : public QObject
{
    Q_OBJECT

public:
    explicit RecoveryKeeper(Document &document);
    // The program ends normally: the file goes.
    ~RecoveryKeeper() override;

    QString filePath() const { return m_path; }
    // Takes over the file of an earlier run, whose lock is already held, as
    // this process's own.
    void adopt(const QString &path, std::unique_ptr<QLockFile> lock);
    // Returns when every write and removal asked for so far is done (a copy
    // under way is completed first).
    void waitForWorker();

    // The lock of a recovery file's process.
    static QString lockPathOf(const QString &path);

signals:
    // A write failed, said once per run; the next change tries again.
    void writeFailed(const QString &description);

private:
    void textChanged();
    void keepNow();
    void write(RecoveryFile::Contents contents);
    void removeFile();
    void onWorker(std::function<void()> job);

    Document &m_document;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    // At most this long after the first change not yet kept.
    QTimer m_deadline;
    // Or at a pause in typing, if that comes sooner.
    QTimer m_pause;
    // Since the last write was asked for: at most one a second.
    QElapsedTimer m_sinceWrite;
    TextCopy m_copy;
    QThread m_thread;
    QObject *m_worker;
    bool m_failureTold = false;
};
