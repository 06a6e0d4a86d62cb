/*
 * Puts text on the X clipboard by feeding it to an xclip child process, then polls the display
 * until the selection has a new owner. One child runs at a time: a new take, a stop or destruction
 * kills the previous one.
 */
#include "ClipboardOwner.h"

#include "DeskDisplay.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kOwnTimeoutMs = 5000;

} // namespace

ClipboardOwner::ClipboardOwner(DeskDisplay &display)
    : m_display(display)
{
    m_process.setStandardOutputFile(QProcess::nullDevice());
}

ClipboardOwner::~ClipboardOwner()
{
    stop();
}

bool ClipboardOwner::take(const QByteArray &text)
{
    stop();
    // Noted before xclip starts, so that an owner left from earlier is not taken for the new one.
    const XWindow before = m_display.clipboardOwner();
    // -quiet keeps xclip in the foreground, where it can be stopped.
    m_process.start(u"xclip"_qs, { u"-selection"_qs, u"clipboard"_qs, u"-quiet"_qs });
    if (!m_process.waitForStarted())
        return false;
    m_process.write(text);
    while (m_process.bytesToWrite() > 0 && m_process.waitForBytesWritten(kOwnTimeoutMs)) { }
    // xclip reads its input to the end before it claims the selection, so without this the wait
    // below would run out.
    m_process.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kOwnTimeoutMs) {
        const XWindow owner = m_display.clipboardOwner();
        if (owner != 0 && owner != before)
            return true;
        QThread::msleep(2);
    }
    return false;
}

void ClipboardOwner::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}
