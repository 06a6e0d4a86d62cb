#pragma once

#include "Color.h"
#include "TagRule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// wData as a complete RTF document in code page 932, one run per character:
// tag characters in the tag color (index 1), all others in the text color
// (index 0). Double-byte characters always take the text color.
QByteArray RtfMake(QStringView wData, const TagRule &rule);

// Whether rtf is what RtfMake writes for wData with these colors and any tag
// set, compared as it is written: no second document is made.
bool IsRtfMakeOf(QStringView wData, Color textColor, Color tagColor, QByteArrayView rtf);
