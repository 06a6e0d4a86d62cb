/*
 * Converts between code-unit positions and byte positions in Scintilla's text. Both directions go
 * through lines: the index finds the line and its start, then Scintilla counts only from there to
 * the position. The start and, while no index exists, the end are answered without building one.
 * Every edit must reach textChanged, or the cached length goes stale.
 */
#include "PositionMap.h"

#include <QtEndian>
#include <utility>

PositionMap::PositionMap(const QsciScintillaBase &editor)
    : m_sci(editor)
{
}

int PositionMap::textLength() const
{
    // With the index on, codeUnitPosition skips its own call back to textLength, so the two never
    // recurse endlessly.
    if (m_index)
        return codeUnitPosition(m_sci.length());
    if (m_codeUnits < 0)
        m_codeUnits = codeUnitsOf(reinterpret_cast<const uchar *>(m_sci.characterPointer()),
                                  m_sci.length());
    return int(m_codeUnits);
}

void PositionMap::releaseIndex()
{
    // Clearing the flag in the same step pairs each release with one allocation.
    if (std::exchange(m_index, false))
        m_sci.releaseUtf16Index();
}

long PositionMap::codeUnitsOf(const uchar *bytes, long length)
{
    // The high bit of each byte says whether it is a continuation byte
    // (10xxxxxx) or starts four (1111xxxx).
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    long units = 0;
    long i = 0;
    for (; i + 8 <= length; i += 8) {
        const quint64 w = qFromLittleEndian<quint64>(bytes + i);
        const quint64 continuation = w & ~(w << 1) & kHighBits;
        const quint64 fourBytes = w & (w << 1) & (w << 2) & (w << 3) & kHighBits;
        // For "aé😀b", 8 bytes hold 4 continuation bytes and 1 four-byte lead: 8 - 4 + 1 = 5 units.
        units += 8 - highBitsIn(continuation) + highBitsIn(fourBytes);
    }
    for (; i < length; ++i)
        units += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
    return units;
}

void PositionMap::ensureIndex() const
{
    if (!std::exchange(m_index, true))
        m_sci.allocateUtf16Index();
}

long PositionMap::bytePosition(int position, bool takeInPair) const
{
    if (position <= 0)
        return 0;
    if (!m_index && position >= textLength())
        return m_sci.length();
    ensureIndex();
    const long line = m_sci.lineFromUtf16Position(position);
    const long lineStart = m_sci.positionFromLine(line);
    const long offset = position - m_sci.utf16PositionOfLine(line);
    if (offset == 0)
        return lineStart;
    const long byte = m_sci.positionRelativeCodeUnits(lineStart, offset);
    // The offset is positive here, so a real answer lies beyond the line's start.
    if (byte > lineStart)
        return byte;
    // Ruled out first, or a position past the end would be taken for the middle of a pair.
    if (position >= textLength())
        return m_sci.length();
    // Inside a surrogate pair: the unit before is the start of the pair.
    const long pairStart = m_sci.positionRelativeCodeUnits(lineStart, offset - 1);
    return takeInPair ? m_sci.positionAfter(pairStart) : pairStart;
}

int PositionMap::codeUnitPosition(long bytePosition) const
{
    if (bytePosition <= 0)
        return 0;
    if (!m_index && bytePosition >= m_sci.length())
        return textLength();
    ensureIndex();
    const long line = m_sci.lineFromPosition(bytePosition);
    const long lineStart = m_sci.positionFromLine(line);
    return int(m_sci.utf16PositionOfLine(line) + m_sci.countCodeUnits(lineStart, bytePosition));
}
