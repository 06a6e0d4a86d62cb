#include "StyleWriter.h"

#include "DeferredColoring.h"
#include "StyleTable.h"
#include "TwinPieces.h"

#include <algorithm>

namespace {

constexpr int kTwinOffset = StyleTable::kTwinOffset;
constexpr long kPieceBytes = TwinPieces::kPieceBytes;
// Enough measured pieces for a long line of text that does not repeat.
constexpr long kPositionCacheEntries = 16384;

} // namespace

StyleWriter::StyleWriter(const QsciScintillaBase &editor, DeferredColoring &deferred)
    : m_sci(editor)
    , m_deferred(deferred)
{
    m_sci.setPositionCache(kPositionCacheEntries);
}

void StyleWriter::applyStyles(long start, QByteArray styles) const
{
    const long length = styles.size();
    TwinPieces::cut(reinterpret_cast<const uchar *>(m_sci.rangePointer(start, length)),
                    styles.data(), length);
    m_sci.setStyles(start, styles.constData(), length);
    m_deferred.styled(start, start + length);
}

void StyleWriter::styleInserted(long start, QByteArrayView text, char *styles) const
{
    const long length = long(text.size());
    const long end = start + length;
    const int before
        = start > 0 && !m_deferred.isPending(start - 1) ? m_sci.styleAt(start - 1) : -1;
    const int after = end < m_sci.length() && !m_deferred.isPending(end) ? m_sci.styleAt(end) : -1;
    TwinPieces::cutInserted(reinterpret_cast<const uchar *>(text.data()), styles, length, before,
                            after);
    // Scintilla gives inserted text style 0: a replace all of many small
    // texts hands over only those that take another.
    if (std::any_of(styles, styles + length, [](char style) { return style != 0; })) {
        m_sci.setStyles(start, styles, length);
        m_deferred.styled(start, end);
    }
}

void StyleWriter::styleBytes(long start, long length, int style) const
{
    if (length > kPieceBytes && style < kTwinOffset) {
        applyStyles(start, QByteArray(length, char(style)));
        return;
    }
    m_sci.setStyle(start, length, style);
    m_deferred.styled(start, start + length);
}

// A typed character extends the text or tag piece before it, or, in a long
// run, starts the next piece once that one is long enough or ends a word, or
// when it and the character before are both drawn alone, as applyStyles
// would have cut the run.
int StyleWriter::typedStyle(long position, int style) const
{
    if (style >= kTwinOffset || position <= 0)
        return style;
    const int before = m_sci.styleAt(position - 1);
    if (StyleTable::baseOf(before) != style)
        return style;
    // A run of no more than a piece, this style and its twin together, is
    // not cut.
    long run = position - 1;
    while (run > 0 && position - run <= kPieceBytes
           && StyleTable::baseOf(m_sci.styleAt(run - 1)) == style)
        --run;
    if (position - run <= kPieceBytes)
        return before;
    long piece = position - 1;
    while (piece > 0 && position - piece < kPieceBytes && m_sci.styleAt(piece - 1) == before)
        --piece;
    // With the characters either side of position, to tell whether both are
    // drawn alone.
    const long from = std::max(0L, std::min(piece, position - 3));
    const long to = std::min(position + 3, m_sci.length());
    const auto *bytes = reinterpret_cast<const uchar *>(m_sci.rangePointer(from, to - from));
    const bool pieceDone = position - piece >= kPieceBytes
        || TwinPieces::endsPiece(bytes, position - from, piece - from, to - from);
    if (!pieceDone)
        return before;
    return before == style ? style + kTwinOffset : style;
}
