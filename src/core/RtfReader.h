#pragma once

#include "Color.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The character formatting a run of pasted rich text carries.
struct RtfCharFormat
{
    std::optional<Color> color; // nullopt: the automatic color
    int halfPoints = 24;
    QString fontName; // empty when the font table does not name the font
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const RtfCharFormat &) const = default;
};

struct RtfRun
{
    QString text;
    RtfCharFormat format;

    bool operator==(const RtfRun &) const = default;
};

// Reads an RTF document, as the clipboard's text/rtf holds it, into runs of
// formatted text for the editor's paste. Paragraph and line breaks come out
// as "\n", tabs as "\t"; adjacent runs never share a format. Malformed input
// never fails: whatever can be read is returned.
class RtfReader
{
public:
    static QList<RtfRun> read(QByteArrayView rtf);
};
