#pragma once

#include "TagRule.h"

#include <QString>
#include <memory>

class QMimeData;

// Puts text on the clipboard as the same text plus its colored RTF, so that
// the editor's own paste brings the text in colored.
void ConvertClipboard(const QString &text, std::shared_ptr<const TagRule> rule);

// For the V key, before the editor handles it: a clipboard that holds plain
// text and no RTF is converted. Any RTF already there is pasted with its own
// formats. The clipboard is read without waiting for a program that does not
// hand it over: then nothing is converted.
void convertPlainClipboard(const std::shared_ptr<const TagRule> &rule);
// The same over the clipboard already read (RichTextMime::Need::TextUnlessRtf).
void convertPlainClipboard(const QMimeData *clipboard, const std::shared_ptr<const TagRule> &rule);

// For after the settings dialog: a clipboard with plain text is converted
// again with the new rule. RTF alone is someone else's rich text and is
// left as it is.
void reconvertClipboard(const std::shared_ptr<const TagRule> &rule);
