#include "ConvertClipboard.h"

#include "Clipboard.h"
#include "RtfMake.h"

void ConvertClipboard(const TagColoring &coloring)
{
    const QString text = Clipboard::text();
    // The RTF is made when a program asks for it, so the V key does not wait for it.
    Clipboard::setTextAndRtf(text, [text, coloring] { return RtfMake(text, coloring); });
}

void PasteTrigger(int keyCode, const TagColoring &coloring)
{
    if (keyCode == Qt::Key_V && Clipboard::hasText() && !Clipboard::hasRtf())
        ConvertClipboard(coloring);
}

void SettingsTrigger(const TagColoring &coloring)
{
    if (Clipboard::hasText())
        ConvertClipboard(coloring);
}
