#pragma once

#include "ScintillaCalls.h"
#include "StyleTable.h"

#include <QList>

class StyleWriter;

// The formats of text that an undo or a redo may put back, kept by value:
// Scintilla puts text back without its styles. Formats kept for exactly
// that text at that place come back; the rest of it takes the rule.
class KeptFormats
{
public:
    // The formats of one text: runs that follow one another from position;
    // a paste keeps one for each of its runs, so they are small.
    struct Entry
    {
        struct Run
        {
            qint32 length;
            qint32 key; // in keys, or kNoKey for text that takes the rule
        };
        static constexpr qint32 kNoKey = -1;

        // Appends length bytes of key, to the run before when it has the same.
        void append(long length, qint32 key);
        bool hasFormats() const;

        bool byUndo; // the text of a deletion; else of a rich-text paste, for redo
        long position;
        long length;
        size_t hash;
        QList<StyleTable::Key> keys;
        QList<Run> runs;
    };

    KeptFormats(const QsciScintillaBase &editor, StyleTable &styles, const StyleWriter &writer);

    // Before [position, position + length) is deleted: for its undo.
    void keepDeleted(long position, long length);
    // The same, with the styles of that text read already.
    void keepDeleted(long position, QByteArrayView styles);
    // A rich-text paste's formats, for its redo; entry.position, length and
    // hash are set from where and what it inserted.
    void keepPasted(Entry entry, long position, QByteArrayView utf8);
    // Text that undo (byUndo) or redo put back: the formats kept for it, if any.
    void restore(long position, long length, const char *text, bool byUndo);
    void clear() { m_entries.clear(); }

private:
    ScintillaCalls m_sci;
    StyleTable &m_styles;
    const StyleWriter &m_writer;
    QList<Entry> m_entries;
};
