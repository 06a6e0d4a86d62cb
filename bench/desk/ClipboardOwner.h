#pragma once

#include <QByteArray>
#include <QProcess>

class DeskDisplay;

// Another program holding the clipboard, as a user's copy in a second
// application leaves it: xclip, serving text until a paste takes the
// clipboard over or the owner is stopped.
class ClipboardOwner
{
public:
    explicit ClipboardOwner(DeskDisplay &display);
    ~ClipboardOwner();

    // Returns once xclip owns the clipboard with text, false if it did not.
    bool take(const QByteArray &text);
    void stop();

private:
    DeskDisplay &m_display;
    QProcess m_process;
};
