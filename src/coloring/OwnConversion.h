#pragma once

#include <QByteArrayView>
#include <QString>

// Whether rtf is what RtfMake writes for text, with any two colors and any
// tag set: our own conversion, whichever program holds the clipboard now.
// Its plain text then says everything the RTF says.
bool IsOwnConversion(const QString &text, QByteArrayView rtf);
