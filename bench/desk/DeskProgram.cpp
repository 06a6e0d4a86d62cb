#include "DeskProgram.h"

#include "BareWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

namespace {

// GTK's caret would blink on its own timer and change the window between
// keys; Scintilla's caret in geany follows this setting.
const QByteArray kGtkSettings = "[Settings]\ngtk-cursor-blink=false\n";
// The pages are code page 932, which geany would read as Latin-1.
const QByteArray kGeanySettings = "[geany]\npref_editor_default_open_encoding=SHIFT_JIS\n";
// Without a file kwrite would first show its welcome page, not a document.
const QByteArray kKwriteSettings = "[General]\nShow welcome view for new window=false\n";

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

DeskProgram::DeskProgram(Kind kind, const QString &zelkFolder)
    : m_kind(kind)
    , m_zelkFolder(zelkFolder)
{
}

DeskProgram::~DeskProgram()
{
    stop();
}

QString DeskProgram::name() const
{
    switch (m_kind) {
    case Kind::Zelk:
        return u"zelk"_qs;
    case Kind::Geany:
        return u"geany"_qs;
    case Kind::Kwrite:
        return u"kwrite"_qs;
    case Kind::BareEditor:
        return u"QsciScintilla alone"_qs;
    case Kind::BareEditorEngineLinked:
        return u"QsciScintilla alone, Qt WebEngine linked"_qs;
    case Kind::BareEditorAndPreview:
        return u"QsciScintilla + QWebEngineView"_qs;
    }
    return {};
}

QString DeskProgram::titleFor(const QString &path) const
{
    if (!path.isEmpty())
        return QFileInfo(path).fileName();
    switch (m_kind) {
    case Kind::Zelk:
        return {};
    case Kind::Geany:
        return u"Geany"_qs;
    case Kind::Kwrite:
        return u"KWrite"_qs;
    case Kind::BareEditor:
    case Kind::BareEditorEngineLinked:
    case Kind::BareEditorAndPreview:
        return QLatin1String(BareWindow::kTitle);
    }
    return {};
}

QStringList DeskProgram::arguments(const QString &path, const QString &home) const
{
    QStringList arguments;
    if (m_kind == Kind::BareEditor || m_kind == Kind::BareEditorEngineLinked)
        return {};
    if (m_kind == Kind::BareEditorAndPreview)
        return { QDir(m_zelkFolder).filePath(u"index.html"_qs) };
    if (m_kind == Kind::Geany) {
        // A new instance without the previous session, plugins or a socket
        // shared with another geany.
        arguments = { u"-i"_qs, u"-s"_qs, u"-p"_qs, u"-c"_qs, home + u"/geany"_qs };
    }
    // The pages are code page 932, which kwrite would not guess.
    if (m_kind == Kind::Kwrite && !path.isEmpty())
        arguments = { u"--encoding"_qs, u"Shift-JIS"_qs };
    if (!path.isEmpty())
        arguments.append(path);
    return arguments;
}

bool DeskProgram::start(const QString &path)
{
    stop();
    m_home = std::make_unique<QTemporaryDir>();
    const QString home = m_home->path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_qs, home);
    for (const auto &[variable, folder] : { std::pair { u"XDG_CONFIG_HOME"_qs, u"/config"_qs },
                                            std::pair { u"XDG_DATA_HOME"_qs, u"/data"_qs },
                                            std::pair { u"XDG_CACHE_HOME"_qs, u"/cache"_qs },
                                            std::pair { u"XDG_STATE_HOME"_qs, u"/state"_qs },
                                            std::pair { u"XDG_RUNTIME_DIR"_qs, u"/runtime"_qs } }) {
        QDir().mkpath(home + folder);
        environment.insert(variable, home + folder);
    }
    QFile::setPermissions(home + u"/runtime"_qs,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(home + u"/config/gtk-3.0/settings.ini"_qs, kGtkSettings);
    writeFile(home + u"/config/kwriterc"_qs, kKwriteSettings);
    writeFile(home + u"/geany/geany.conf"_qs, kGeanySettings);
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);

    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that its helpers (the web engine's) end with it.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    QString program = name();
    if (m_kind == Kind::Zelk)
        program = QDir(m_zelkFolder).filePath(u"zelk"_qs);
    else if (m_kind == Kind::BareEditor)
        program = QStringLiteral(ZELK_BARE_EDITOR);
    else if (m_kind == Kind::BareEditorEngineLinked || m_kind == Kind::BareEditorAndPreview)
        program = QStringLiteral(ZELK_BARE_EDITOR_VIEW);
    m_process->start(program, arguments(path, home));
    return m_process->waitForStarted();
}

qint64 DeskProgram::mainThreadTicks() const
{
    QFile stat(u"/proc/%1/task/%1/stat"_qs.arg(pid()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, from the process state on:
    // user and system time are the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

void DeskProgram::stop()
{
    if (!m_process)
        return;
    // No question about unsaved text: the typed keys are thrown away.
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(-pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished();
    }
    m_process.reset();
    m_home.reset();
}
