#pragma once

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class Document;
class RecoveryKeeper;
#include <QWidget>
#include <functional>

// At start-up, the newest recovery file whose process no longer runs is
// offered back, one a process: each further one in a new zelk. Files that
// are no whole recovery files are set aside and named; a file the user
// declines is set aside under its date, one whose question is closed stays
// for the next start.
class RecoveryOffer : public QObject
{
    Q_OBJECT

public:
    RecoveryOffer(Document &document, RecoveryKeeper &keeper, QWidget *window);

    // Asks, and restores the text at Yes; recolor colors it after.
    // Returns whether a recovery file was offered.
    bool offer(const std::function<void()> &recolor);
    // Whether a recovery file is left that no running zelk holds.
    bool othersWaiting() const;

    static QString question(const QString &document, const QString &kept, bool fileChanged);

private:
    void dropDeadLocks();

    Document &m_document;
    RecoveryKeeper &m_keeper;
    QWidget *m_window;
    // The file whose question was closed: no other zelk offers it while this one runs.
    std::unique_ptr<QLockFile> m_held;
};
