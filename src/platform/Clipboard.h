#pragma once

#include <QByteArray>
#include <QString>

// The system clipboard in its two formats: plain text and RTF.
//
// The plain text is Unicode (Qt's text/plain), not code page 932, so no
// character copied from another program is lost on the way through. The RTF
// is bytes: the code page 932 document as it was written.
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
};
