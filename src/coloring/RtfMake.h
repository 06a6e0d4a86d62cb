#pragma once

#include "TagColoring.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// wData as a complete RTF document in code page 932, one run per character:
// tag characters in the tag color (index 1), all others in the text color
// (index 0). Double-byte characters always take the text color.
QByteArray RtfMake(QStringView wData, const TagColoring &coloring);

// Whether rtf is what RtfMake writes for wData with coloring's colors and
// any tag set, compared as it is written: no second document is made.
bool IsRtfMakeOf(QStringView wData, const TagColoring &coloring, QByteArrayView rtf);
