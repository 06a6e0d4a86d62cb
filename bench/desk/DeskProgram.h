#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// One editor started as a user starts it, as a process of its own with a
// file as its argument, but with a home and XDG folders of its own that
// are new on every start: it reads no user settings, restores no session
// and finds nothing left from an earlier run.
class DeskProgram
{
public:
    // The bare windows show how much of a start-up is the web engine's:
    // the editor alone, the editor alone in the program that links Qt
    // WebEngine, and the editor beside a web view made at once.
    enum class Kind {
        Zelk,
        Geany,
        Kwrite,
        BareEditor,
        BareEditorEngineLinked,
        BareEditorAndPreview
    };

    // zelkFolder is zelk's program folder (the program with its prepared
    // settings and start page beside it).
    DeskProgram(Kind kind, const QString &zelkFolder);
    ~DeskProgram();

    QString name() const;
    // What its window's title holds once it shows path (or, without a
    // path, its new document).
    QString titleFor(const QString &path) const;

    // Returns false when the process did not start.
    bool start(const QString &path);
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    void stop();
    // The processor time its main thread has used so far, in clock ticks.
    qint64 mainThreadTicks() const;

private:
    QStringList arguments(const QString &path, const QString &home) const;

    Kind m_kind;
    QString m_zelkFolder;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_process;
};
