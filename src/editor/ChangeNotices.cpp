#include "ChangeNotices.h"

#include <utility>

namespace {

using Base = QsciScintillaBase;

// Scintilla sends a notice when any bit of its type is in the mask, so the
// bits that only say who made a change go too.
constexpr long kBeforeChangesOnly = Base::SC_MODEVENTMASKALL
    & ~long(Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT | Base::SC_PERFORMED_USER
            | Base::SC_PERFORMED_UNDO | Base::SC_PERFORMED_REDO | Base::SC_MULTISTEPUNDOREDO
            | Base::SC_LASTSTEPINUNDOREDO | Base::SC_MULTILINEUNDOREDO | Base::SC_STARTACTION);
constexpr int kBeginnings = Base::SC_MOD_BEFOREINSERT | Base::SC_MOD_BEFOREDELETE;

} // namespace

ChangeNotices::ChangeNotices(QsciScintillaBase &editor, Answer answer)
    : m_editor(editor)
    , m_sci(editor)
    , m_answer(std::move(answer))
{
}

void ChangeNotices::setDoneChangesHeard(bool heard)
{
    complete();
    m_heard = heard;
    m_sci.setModEventMask(heard ? long(Base::SC_MODEVENTMASKALL) : kBeforeChangesOnly);
}

void ChangeNotices::notice(int position, int modificationType, int length)
{
    // Undo and redo of a step of the program's own begin with it.
    if (!(modificationType & (kBeginnings | Base::SC_MOD_CONTAINER)))
        return;
    complete();
    if (m_heard || !(modificationType & kBeginnings))
        return;
    const int done = modificationType & Base::SC_MOD_BEFOREINSERT ? Base::SC_MOD_INSERTTEXT
                                                                  : Base::SC_MOD_DELETETEXT;
    m_inProgress = Change { position, (modificationType & ~kBeginnings) | done, length };
    // Raw messages from outside the editor's own calls and events get their
    // answer once control is back in the event loop.
    if (!m_completionQueued) {
        m_completionQueued = true;
        QMetaObject::invokeMethod(
            &m_editor,
            [this] {
                m_completionQueued = false;
                complete();
            },
            Qt::QueuedConnection);
    }
}

void ChangeNotices::complete()
{
    if (!m_inProgress)
        return;
    const Change change = *std::exchange(m_inProgress, std::nullopt);
    const bool inserted = change.modificationType & Base::SC_MOD_INSERTTEXT;
    m_answer(int(change.position), change.modificationType,
             inserted ? m_sci.rangePointer(change.position, change.length) : nullptr,
             int(change.length));
}
