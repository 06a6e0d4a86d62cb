#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class RichTextBox;

// A copy of the editor's text made a slice at a time over turns of the event
// loop, so that no key waits while a text of a hundred megabytes is copied
// whole. Edits meanwhile are followed: what lies before an edit stays
// copied, the rest is copied anew; a copy that edits before it put off for
// long is finished at once. Slices never span Scintilla's gap, which a
// pointer over it would close by moving the text.
class TextCopy : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(QByteArray utf8)>;

    explicit TextCopy(RichTextBox &editor, QObject *parent = nullptr);

    // Drops a copy under way and starts one: done gets the text as it stands
    // when the copy is complete, a short text before this returns.
    void start(Done done);
    // Drops a copy under way: its done is never called.
    void cancel();
    // Completes a copy under way now.
    void finish();
    bool isUnderWay() const { return bool(m_done); }

private:
    void edited(long position);
    void copyUpTo(long end);
    void copyNextSlice();

    QPointer<RichTextBox> m_editor;
    QTimer m_turns;
    QElapsedTimer m_started;
    QByteArray m_copy;
    // The text's bytes before this are in m_copy as they stand.
    long m_copied = 0;
    Done m_done;
};
