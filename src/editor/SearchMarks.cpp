/*
 * Draws search matches as rounded boxes with one Scintilla indicator, where each new set of ranges
 * replaces the one before.
 */
#include "SearchMarks.h"

namespace {

constexpr Color kMarkColor = colorFromRgb(0xFF, 0xC0, 0x00);

} // namespace

SearchMarks::SearchMarks(const QsciScintillaBase &editor)
    : m_sci(editor)
{
    m_sci.setIndicatorStyle(kIndicator, QsciScintillaBase::INDIC_ROUNDBOX);
    m_sci.setIndicatorFore(kIndicator, kMarkColor);
    m_sci.setIndicatorAlpha(kIndicator, 110, 220);
    m_sci.setIndicatorUnder(kIndicator, true);
}

void SearchMarks::mark(const QList<std::pair<long, long>> &ranges)
{
    clear();
    // clear() may return before it selects the indicator, and fillIndicator fills whichever is
    // current, so it is selected again here.
    m_sci.setIndicatorCurrent(kIndicator);
    for (const auto &[start, length] : ranges)
        m_sci.fillIndicator(start, length);
    m_marked = !ranges.isEmpty();
}

void SearchMarks::clear()
{
    // A clear over a large text costs a pass over its runs: only when marked.
    if (!m_marked)
        return;
    m_sci.setIndicatorCurrent(kIndicator);
    m_sci.clearIndicator(0, m_sci.length());
    m_marked = false;
}
