#pragma once

#include "ScintillaCalls.h"

#include <functional>
#include <optional>

// Scintilla tells of each insertion and deletion twice, before it happens and
// once it is done. QScintilla answers every notice of a done one by counting
// the characters from the text's start, for an assistive technology, whether
// or not one listens: on a large text that count is most of what a key costs.
// While none listens, the notices of done changes stay unsent, and each change
// is answered once it is complete: when the next one begins, when the call
// that made it returns (complete()), or at the latest when control is back in
// the event loop.
class ChangeNotices
{
public:
    // Called as SCN_MODIFIED would be for the done change: SC_MOD_INSERTTEXT
    // (with the inserted bytes, in place) or SC_MOD_DELETETEXT (no text).
    using Answer
        = std::function<void(int position, int modificationType, const char *text, int length)>;

    ChangeNotices(QsciScintillaBase &editor, Answer answer);

    // Whether Scintilla sends the notices of done changes, as it does to an
    // assistive technology; a change in progress is answered first.
    void setDoneChangesHeard(bool heard);
    bool doneChangesHeard() const { return m_heard; }

    // Every SCN_MODIFIED, before anything else hears it.
    void notice(int position, int modificationType, int length);
    // Answers the change in progress, if one is.
    void complete();

private:
    struct Change
    {
        long position;
        int modificationType;
        long length;
    };

    QsciScintillaBase &m_editor;
    ScintillaCalls m_sci;
    Answer m_answer;
    std::optional<Change> m_inProgress;
    bool m_heard = true;
    bool m_completionQueued = false;
};
