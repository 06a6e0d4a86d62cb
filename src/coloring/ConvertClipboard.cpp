#include "ConvertClipboard.h"

#include "Clipboard.h"
#include "RtfMake.h"

void ConvertClipboard(const QString &text, std::shared_ptr<const TagRule> rule)
{
    // The RTF is made when a program asks for it, so the V key does not wait for it.
    Clipboard::setTextAndRtf(text, [text, rule = std::move(rule)] { return RtfMake(text, *rule); });
}

void convertPlainClipboard(const std::shared_ptr<const TagRule> &rule)
{
    Clipboard::read(QClipboard::Clipboard, RichTextMime::Need::TextUnlessRtf,
                    [&](const QMimeData *clipboard) { convertPlainClipboard(clipboard, rule); });
}

void convertPlainClipboard(const QMimeData *clipboard, const std::shared_ptr<const TagRule> &rule)
{
    if (RichTextMime::hasText(clipboard) && !RichTextMime::hasRtf(clipboard))
        ConvertClipboard(RichTextMime::text(clipboard), rule);
}

void reconvertClipboard(const std::shared_ptr<const TagRule> &rule)
{
    Clipboard::read(QClipboard::Clipboard, RichTextMime::Need::Text,
                    [&](const QMimeData *clipboard) {
                        if (RichTextMime::hasText(clipboard))
                            ConvertClipboard(RichTextMime::text(clipboard), rule);
                    });
}
