#include "ConvertClipboard.h"

#include "Clipboard.h"
#include "RtfMake.h"

void ConvertClipboard(const QString &text, const TagColoring &coloring)
{
    // The RTF is made when a program asks for it, so the V key does not wait for it.
    Clipboard::setTextAndRtf(text, [text, coloring] { return RtfMake(text, coloring); });
}

void convertPlainClipboard(const TagColoring &coloring)
{
    Clipboard::read(
        QClipboard::Clipboard, RichTextMime::Need::TextUnlessRtf,
        [&](const QMimeData *clipboard) { convertPlainClipboard(clipboard, coloring); });
}

void convertPlainClipboard(const QMimeData *clipboard, const TagColoring &coloring)
{
    if (RichTextMime::hasText(clipboard) && !RichTextMime::hasRtf(clipboard))
        ConvertClipboard(RichTextMime::text(clipboard), coloring);
}

void reconvertClipboard(const TagColoring &coloring)
{
    Clipboard::read(QClipboard::Clipboard, RichTextMime::Need::Text,
                    [&](const QMimeData *clipboard) {
                        if (RichTextMime::hasText(clipboard))
                            ConvertClipboard(RichTextMime::text(clipboard), coloring);
                    });
}
