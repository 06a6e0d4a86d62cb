#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstring>

// Copies pasted text run by run with each line break (CR LF, a lone CR or
// a lone LF) as eol, each run taken on its own, as its text would read.
// Text that needs no change is not copied.
class LineBreakCopy
{
public:
    LineBreakCopy(const QByteArray &text, QByteArrayView eol);

    // What the copy may come to: a line break becomes at most eol.
    qsizetype maxSize() const
    {
        return m_asIs ? m_text.size() : m_text.size() * std::max<qsizetype>(m_eol.size(), 1);
    }

    // Copies the next run, of length bytes; returns how many it became.
    qsizetype copyRun(qsizetype length)
    {
        const char *const end = m_from + length;
        if (m_asIs) {
            m_from = end;
            return length;
        }
        char *const start = m_next;
        for (const char *lineBreak = std::min(m_nextReturn, m_nextLineFeed); lineBreak < end;
             lineBreak = std::min(m_nextReturn, m_nextLineFeed)) {
            m_next = std::copy(m_from, lineBreak, m_next);
            m_next = std::copy(m_eol.begin(), m_eol.end(), m_next);
            const bool crLf = *lineBreak == '\r' && lineBreak + 1 < end && lineBreak[1] == '\n';
            m_from = lineBreak + (crLf ? 2 : 1);
            if (m_nextReturn < m_from)
                m_nextReturn = find(m_from, '\r');
            if (m_nextLineFeed < m_from)
                m_nextLineFeed = find(m_from, '\n');
        }
        m_next = std::copy(m_from, end, m_next);
        m_from = end;
        return m_next - start;
    }

    // The copy, once every run is in.
    QByteArray take();

private:
    const char *find(const char *from, char c) const
    {
        const void *found = std::memchr(from, c, m_end - from);
        return found ? static_cast<const char *>(found) : m_end;
    }

    const QByteArray &m_text;
    const QByteArrayView m_eol;
    const char *m_from;
    const char *const m_end;
    const char *m_nextReturn;
    const char *m_nextLineFeed;
    const bool m_asIs;
    QByteArray m_out;
    char *m_next = nullptr;
};
