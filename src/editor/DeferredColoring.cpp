/*
 * Keeps the list of byte ranges that still await the tag rule and styles them piece by piece on
 * demand. deferAll() makes the whole text one range; ensureStyled() widens a request to whole
 * lines, styles the pending parts and has styled() cut them out, while inserted() and deleted()
 * shift the rest along with the text. Lookups are binary searches, so the list must stay sorted
 * and free of overlaps. A range exists only while m_rule is set, which is why styleChunk() uses
 * the rule without a test.
 */
#include "DeferredColoring.h"

#include "TwinPieces.h"

#include <QByteArray>
#include <algorithm>

DeferredColoring::DeferredColoring(const QsciScintillaBase &editor)
    : m_sci(editor)
{
}

void DeferredColoring::deferAll(const TagSet &tags, int textStyle, int tagStyle)
{
    // The old rule refers to the tags held in m_tags, so it goes before they are replaced.
    m_rule.reset();
    m_tags.emplace(tags);
    m_rule.emplace(*m_tags, char(textStyle), char(tagStyle));
    m_ranges.clear();
    if (const long length = m_sci.length(); length > 0)
        m_ranges.push_back({ 0, length });
    keepMark();
}

void DeferredColoring::clear()
{
    m_ranges.clear();
    m_rule.reset();
    m_tags.reset();
}

void DeferredColoring::ensureStyled(long start, long end)
{
    start = std::max(start, 0L);
    end = std::min(end, m_sci.length());
    if (start >= end)
        return;
    if (const auto first = firstEndingAfter(start); first == m_ranges.end() || first->start >= end)
        return;
    // The end is looked up from end - 1, so a request that stops right at a line's start does not
    // take that line too. With a line over bytes 100 to 140, asking for 120 to 125 styles what is
    // pending of 100 to 140.
    const long from = m_sci.positionFromLine(m_sci.lineFromPosition(start));
    const long to = nextLineStart(end - 1);
    const long length = m_sci.length();
    // The loop leaves m_ranges unchanged; the one call of styled() after it cuts out all that was
    // done.
    for (auto range = firstEndingAfter(from); range != m_ranges.end() && range->start < to;
         ++range) {
        const long chunkStart = std::max(range->start, from);
        const long chunkEnd = std::min(range->end, to);
        // Beside a range is styled text; inside one, text still to style.
        const int before
            = chunkStart == range->start && chunkStart > 0 ? m_sci.styleAt(chunkStart - 1) : -1;
        const int after
            = chunkEnd == range->end && chunkEnd < length ? m_sci.styleAt(chunkEnd) : -1;
        styleChunk(chunkStart, chunkEnd, before, after);
    }
    styled(from, to);
}

void DeferredColoring::styleNeeded(long position)
{
    // Without wrapping or folding, a line of the view is a line of the text.
    ensureStyled(m_sci.positionFromLine(m_sci.firstVisibleLine()), position);
    // ensureStyled() may return early and leave the mark as it was, so it is set here too.
    keepMark();
}

bool DeferredColoring::isPending(long position) const
{
    const auto range = firstEndingAfter(position);
    return range != m_ranges.end() && range->start <= position;
}

std::vector<std::pair<long, long>> DeferredColoring::pendingWithin(long start, long end) const
{
    std::vector<std::pair<long, long>> parts;
    for (auto range = firstEndingAfter(start); range != m_ranges.end() && range->start < end;
         ++range)
        parts.emplace_back(std::max(range->start, start), std::min(range->end, end));
    return parts;
}

void DeferredColoring::inserted(long position, long length)
{
    // Five bytes put in at 20 turn a range 10 to 50 into 10 to 20 and 25 to 55; put in at 10 they
    // just move it, to 15 to 55.
    auto range = firstEndingAfter(position);
    if (length <= 0 || range == m_ranges.end())
        return;
    // The new text is styled as it comes in: it splits a range it falls into.
    if (range->start < position) {
        const Range tail { position, range->end };
        range->end = position;
        range = m_ranges.insert(range + 1, tail);
    }
    for (; range != m_ranges.end(); ++range) {
        range->start += length;
        range->end += length;
    }
}

void DeferredColoring::deleted(long position, long length)
{
    const auto first = firstEndingAfter(position);
    if (length <= 0 || first == m_ranges.end())
        return;
    const long end = position + length;
    // A place inside the deleted text falls back to position. With 10 bytes gone at 20, 15 stays,
    // 25 becomes 20 and 40 becomes 30; a range from 22 to 28 ends up empty and is dropped below.
    const auto moved = [&](long at) {
        return at <= position ? at : at >= end ? at - length : position;
    };
    for (auto range = first; range != m_ranges.end(); ++range) {
        range->start = moved(range->start);
        range->end = moved(range->end);
    }
    m_ranges.erase(std::remove_if(first, m_ranges.end(),
                                  [](const Range &range) { return range.start == range.end; }),
                   m_ranges.end());
    // The ranges either side of the deleted text now meet.
    const auto before = firstEndingAfter(position - 1);
    if (before != m_ranges.end() && before + 1 != m_ranges.end() && before->end == position
        && (before + 1)->start == position) {
        before->end = (before + 1)->end;
        m_ranges.erase(before + 1);
    }
}

void DeferredColoring::styled(long start, long end)
{
    auto range = firstEndingAfter(start);
    while (start < end && range != m_ranges.end() && range->start < end) {
        // Styling 40 to 60 of a range 0 to 100 leaves 0 to 40 and 60 to 100. The insertion may
        // invalidate range, and no later range can overlap, so the loop ends.
        if (range->start < start && range->end > end) {
            const Range tail { end, range->end };
            range->end = start;
            m_ranges.insert(range + 1, tail);
            break;
        }
        if (range->start < start) {
            range->end = start;
            ++range;
        } else if (range->end > end) {
            range->start = end;
            break;
        } else {
            range = m_ranges.erase(range);
        }
    }
    keepMark();
}

DeferredColoring::Ranges::iterator DeferredColoring::firstEndingAfter(long position)
{
    // Ends are exclusive: a range that ends at position does not hold it and is passed over.
    return std::upper_bound(m_ranges.begin(), m_ranges.end(), position,
                            [](long at, const Range &range) { return at < range.end; });
}

DeferredColoring::Ranges::const_iterator DeferredColoring::firstEndingAfter(long position) const
{
    return std::upper_bound(m_ranges.cbegin(), m_ranges.cend(), position,
                            [](long at, const Range &range) { return at < range.end; });
}

void DeferredColoring::styleChunk(long start, long end, int before, int after)
{
    const long length = end - start;
    QByteArray styles(length, Qt::Uninitialized);
    const auto *text = reinterpret_cast<const uchar *>(m_sci.rangePointer(start, length));
    m_rule->write(text, length, styles.data());
    TwinPieces::cut(text, styles.data(), length);
    TwinPieces::keepApart(text, styles.data(), length, before, after);
    m_sci.setStyles(start, styles.constData(), length);
}

long DeferredColoring::nextLineStart(long position) const
{
    const long line = m_sci.lineFromPosition(position);
    return line + 1 < m_sci.lineCount() ? m_sci.positionFromLine(line + 1) : m_sci.length();
}

// Every hand-over of styles moves the mark to its end; it goes back to the
// first byte still to style. With nothing ever deferred, it is left alone.
void DeferredColoring::keepMark() const
{
    if (m_rule)
        m_sci.setStyledUpTo(m_ranges.empty() ? m_sci.length() : m_ranges.front().start);
}
