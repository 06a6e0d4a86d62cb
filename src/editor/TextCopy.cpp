#include "TextCopy.h"

#include "RichTextBox.h"
#include "ScintillaCalls.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Half a millisecond or so with the page faults of fresh memory: what a key
// may wait for.
constexpr long kSlice = 512 << 10;
// Typing before the copied part puts a copy off: after this long the rest
// is copied in one go, so that it is still kept within the second.
constexpr qint64 kMostMs = 200;

} // namespace

TextCopy::TextCopy(RichTextBox &editor, QObject *parent)
    : QObject(parent)
    , m_editor(&editor)
{
    m_turns.setInterval(0);
    connect(&m_turns, &QTimer::timeout, this, &TextCopy::copyNextSlice);
    connect(&editor, &RichTextBox::textEditedFrom, this, &TextCopy::edited);
}

void TextCopy::start(Done done)
{
    cancel();
    if (!m_editor)
        return;
    m_done = std::move(done);
    m_copy = QByteArray(ScintillaCalls(*m_editor).length(), Qt::Uninitialized);
    m_started.start();
    copyNextSlice();
    if (isUnderWay())
        m_turns.start();
}

void TextCopy::cancel()
{
    m_turns.stop();
    m_done = {};
    m_copy = {};
    m_copied = 0;
}

void TextCopy::finish()
{
    if (isUnderWay() && m_editor)
        copyUpTo(ScintillaCalls(*m_editor).length());
}

void TextCopy::edited(long position)
{
    m_copied = std::min(m_copied, position);
}

void TextCopy::copyNextSlice()
{
    if (!m_editor) {
        cancel();
        return;
    }
    const long length = ScintillaCalls(*m_editor).length();
    copyUpTo(m_started.elapsed() >= kMostMs ? length : std::min(length, m_copied + kSlice));
}

void TextCopy::copyUpTo(long end)
{
    const ScintillaCalls sci(*m_editor);
    const long length = sci.length();
    m_copy.resize(length);
    while (m_copied < end) {
        const long gap = sci.gapPosition();
        const long pieceEnd = m_copied < gap && gap < end ? gap : end;
        std::memcpy(m_copy.data() + m_copied, sci.rangePointer(m_copied, pieceEnd - m_copied),
                    size_t(pieceEnd - m_copied));
        m_copied = pieceEnd;
    }
    if (m_copied < length)
        return;
    const Done done = std::exchange(m_done, {});
    QByteArray copy = std::exchange(m_copy, {});
    cancel();
    done(std::move(copy));
}
