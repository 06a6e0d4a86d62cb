#pragma once

#include "RichTextMime.h"

#include <QClipboard>
#include <QString>
#include <functional>

class QMimeData;
class QObject;

// The system clipboard in its two formats: plain text and RTF (see
// RichTextMime).
class Clipboard
{
public:
    // Reading the clipboard, or the X primary selection, waits for the
    // program that holds it, seconds when it is stopped, hung or gone. These
    // read it on X11 without that wait, as need says (see SelectionReader);
    // elsewhere, and when the clipboard is our own, Qt reads it at once.
    // Calls use with what it holds, never when its owner does not hand it
    // over in time.
    static void read(QClipboard::Mode mode, RichTextMime::Need need,
                     const std::function<void(const QMimeData *)> &use);
    // The same with the event loop running meanwhile: use is called from
    // the event loop.
    static void whenRead(QObject *context, QClipboard::Mode mode, RichTextMime::Need need,
                         std::function<void(const QMimeData *)> use);

    // Replaces everything on the clipboard with exactly text and its RTF, the
    // RTF made only when a program first asks for it.
    static void setTextAndRtf(const QString &text, std::function<QByteArray()> makeRtf);
};
