#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

// The system clipboard in its two formats: plain text and RTF (see
// RichTextMime).
class Clipboard
{
public:
    // Reading the clipboard waits for the program that holds it, seconds
    // when it is stopped or hung. These ask it first whether it answers,
    // without that wait (on X11; elsewhere, and when the clipboard is ours
    // or empty, it always does).
    // Calls answered from the event loop, with it running meanwhile, once
    // the owner has answered; never if it does not answer in time.
    static void whenOwnerAnswers(QObject *context, std::function<void()> answered);
    // The same, waiting without the event loop for a moment at most.
    static bool ownerAnswers();

    static bool hasText();
    // RTF under any of the names programs use for it.
    static bool hasRtf();
    static QString text();
    static QByteArray rtf();
    // Replaces everything on the clipboard with exactly these two formats.
    static void setTextAndRtf(const QString &text, const QByteArray &rtf);
    // The same, with the RTF made only when a program first asks for it.
    static void setTextAndRtf(const QString &text, std::function<QByteArray()> makeRtf);
};
