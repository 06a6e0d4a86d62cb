#pragma once

#include "Color.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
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
    friend size_t qHash(const RtfCharFormat &format, size_t seed = 0)
    {
        return qHashMulti(seed, format.color.value_or(Color(-1)), format.color.has_value(),
                          format.halfPoints, format.fontName, format.bold, format.italic,
                          format.underline, format.strike);
    }
};

// Pasted rich text as the editor takes it: the text in UTF-8, cut into runs
// that follow one another from its start, each with the index of its format.
struct RtfText
{
    struct Run
    {
        qsizetype length; // bytes of utf8
        int format;

        bool operator==(const Run &) const = default;
    };

    QByteArray utf8;
    QList<Run> runs;
    // Each format once, in the order the runs first take them.
    QList<RtfCharFormat> formats;
};

// Reads an RTF document, as the clipboard's text/rtf holds it, into runs of
// formatted text for the editor's paste. Paragraph and line breaks come out
// as "\n", tabs as "\t"; runs are never empty, and adjacent runs never share
// a format. Malformed input never fails: whatever can be read is returned.
class RtfReader
{
public:
    static RtfText read(QByteArrayView rtf);
};
