#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>
#include <xcb/xcb.h>

class QSocketNotifier;

// Asks the program that owns the X clipboard for its list of formats, on a
// connection to the X server of our own, and tells whether it answered
// within a short deadline. Qt reads the clipboard on the application's own
// connection and waits there, the window frozen, until the owner answers or
// seconds have passed: a stopped or hung owner never answers. An owner that
// has not answered one question is not asked another while it holds the
// clipboard: its silence is the answer.
class SelectionProbe : public QObject
{
    Q_OBJECT

public:
    // The application's probe, connected on first use; null when the X
    // server cannot be reached this way.
    static SelectionProbe *instance();
    ~SelectionProbe() override;

    // Calls answered from the event loop once the owner has answered in
    // time, never if it does not; the event loop runs meanwhile.
    void whenAnswering(QObject *context, std::function<void()> answered);
    // Waits for the answer without the event loop, at most the deadline.
    bool answers();

private:
    struct Callback
    {
        QPointer<QObject> context;
        std::function<void()> call;
    };
    // One ConvertSelection of the clipboard's TARGETS into a window of its own.
    struct Question
    {
        xcb_window_t window;
        xcb_window_t owner;
        QDeadlineTimer deadline;
        bool givenUp = false;
        std::vector<Callback> callbacks;
    };

    SelectionProbe(xcb_connection_t *connection, int screen);

    // Null when no one owns the clipboard, or the connection is lost.
    Question *questionToOwner();
    xcb_window_t currentOwner();
    Question &ask(xcb_window_t owner);
    void readAnswers();
    void answer(xcb_window_t window);
    void giveUp(xcb_window_t window);
    std::vector<Question>::iterator find(xcb_window_t window);

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    QSocketNotifier *m_notifier;
    std::vector<Question> m_questions;
};
