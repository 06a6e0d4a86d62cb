#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The system clipboard in its two formats: plain text and RTF (see
// RichTextMime).
class Clipboard
{
public:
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
