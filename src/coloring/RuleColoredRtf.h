#pragma once

#include <QByteArrayView>
#include <QString>

// Whether rtf is the tag rule's coloring of text: what RtfMake writes for it
// with any two colors and any tag set, whichever program holds the clipboard
// now. Its plain text then says everything the RTF says.
bool isRuleColoredRtf(const QString &text, QByteArrayView rtf);
