#include "ConvertClipboard.h"

#include "Clipboard.h"
#include "RtfMake.h"

void ConvertClipboard(const TagColoring &coloring)
{
    const QString text = Clipboard::text();
    Clipboard::setTextAndRtf(text, RtfMake(text, coloring));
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
