#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;

// Plain text and RTF as Qt's mime data carries them, on the clipboard and
// in a drop.
//
// The plain text is Unicode (Qt's text/plain), not code page 932, so no
// character copied from another program is lost on the way through. The RTF
// is bytes: the code page 932 document as it was written.
class RichTextMime
{
public:
    // What a reader of the clipboard must fetch from the program that holds
    // it, for each use: the formats alone (what the context menu offers),
    // the plain text (a line box, the conversion after the settings
    // dialog), the plain text where there is no RTF (the V key's
    // conversion), or both (a paste).
    enum class Need { Formats, Text, TextUnlessRtf, TextAndRtf };

    static const QString kTextFormat;
    // Every name under which RTF may arrive, the one we write first.
    static QStringList rtfFormats();

    // Not QMimeData::hasText(), which also answers yes for a list of URLs.
    static bool hasText(const QMimeData *data);
    // RTF under any of the names programs use for it.
    static bool hasRtf(const QMimeData *data);
    static QString text(const QMimeData *data);
    static QByteArray rtf(const QMimeData *data);
    // New mime data with exactly the plain text and RTF formats; the RTF is
    // made by makeRtf only when someone first asks for it, on the thread that
    // owns the data, and offered at once.
    // makeRtf makes text's RTF colored by the tag rule: our own conversion.
    static QMimeData *textAndRtf(const QString &text, std::function<QByteArray()> makeRtf);
    // Whether data is what textAndRtf made, in this process: its plain text
    // says everything, and its RTF need not be made to know it.
    static bool isLazyConversion(const QMimeData *data);
};
