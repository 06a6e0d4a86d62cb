/*
 * Decides once, in the constructor, whether the text can pass through unchanged; otherwise it
 * allocates for the worst case, and take() trims the buffer to what the runs filled.
 */
#include "LineBreakCopy.h"

#include <utility>

LineBreakCopy::LineBreakCopy(const QByteArray &text, QByteArrayView eol)
    : m_text(text)
    , m_eol(eol)
    , m_from(text.constData())
    , m_end(m_from + text.size())
    , m_nextReturn(find(m_from, '\r'))
    , m_nextLineFeed(find(m_from, '\n'))
    , m_asIs(m_nextReturn == m_end && (m_nextLineFeed == m_end || eol == "\n"))
{
    if (m_asIs)
        return;
    m_out = QByteArray(maxSize(), Qt::Uninitialized);
    m_next = m_out.data();
}

QByteArray LineBreakCopy::take()
{
    if (m_asIs)
        return m_text;
    m_out.truncate(m_next - m_out.constData());
    return std::move(m_out);
}
