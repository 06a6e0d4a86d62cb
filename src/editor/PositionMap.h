#pragma once

#include "ScintillaCalls.h"

#include <QtGlobal>

// Positions in UTF-16 code units, as QString counts them, over Scintilla's
// bytes of UTF-8. Scintilla's index of the lines' starts in code units is
// allocated when a position first needs it; until then the text's length is
// counted over its bytes, which costs less than building the index.
class PositionMap
{
public:
    explicit PositionMap(const QsciScintillaBase &editor);

    int textLength() const;
    // The byte at a position; inside a surrogate pair, the pair's start, or
    // with takeInPair its end.
    long bytePosition(int position, bool takeInPair = false) const;
    int codeUnitPosition(long bytePosition) const;

    // Text went in or out: the counted length is stale.
    void textChanged() { m_codeUnits = -1; }
    // Before the whole text is replaced: an index kept up to date while it
    // goes in would cost more than the insertion itself.
    void releaseIndex();

    // UTF-16 code units of UTF-8 text: one per character, two for a
    // character of four bytes, counted eight bytes at a time.
    static long codeUnitsOf(const uchar *bytes, long length);
    // How many bytes of word have their high bit set, where no other bit is.
    static int highBitsIn(quint64 word)
    {
        // A multiplication sums them in the top byte, where a population
        // count without the processor's own instruction is a call per word.
        return int(((word >> 7) * 0x0101010101010101ULL) >> 56);
    }

private:
    void ensureIndex() const;

    ScintillaCalls m_sci;
    mutable bool m_index = false;
    // The text's length in UTF-16 code units while there is no index; -1 when unknown.
    mutable long m_codeUnits = -1;
};
