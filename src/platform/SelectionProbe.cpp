#include "SelectionProbe.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// A program that answers at all answers this small question in
// milliseconds; Qt's own reading waits five seconds.
constexpr int kAnswerMs = 500;

xcb_atom_t atomFrom(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

SelectionProbe *SelectionProbe::instance()
{
    static QPointer<SelectionProbe> probe;
    // A server that refused us once is not tried again at every key.
    static bool unreachable = false;
    if (!probe && !unreachable) {
        int screen = 0;
        xcb_connection_t *connection = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            unreachable = true;
            return nullptr;
        }
        probe = new SelectionProbe(connection, screen);
    }
    return probe;
}

SelectionProbe::SelectionProbe(xcb_connection_t *connection, int screen)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
    , m_notifier(
          new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this))
{
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    if (roots.rem > 0)
        m_root = roots.data->root;
    const auto intern = [connection](const char *name) {
        return xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t clipboard = intern("CLIPBOARD");
    const xcb_intern_atom_cookie_t targets = intern("TARGETS");
    const xcb_intern_atom_cookie_t property = intern("ZELK_SELECTION_PROBE");
    m_clipboard = atomFrom(connection, clipboard);
    m_targets = atomFrom(connection, targets);
    m_property = atomFrom(connection, property);
    connect(m_notifier, &QSocketNotifier::activated, this, &SelectionProbe::readAnswers);
}

SelectionProbe::~SelectionProbe()
{
    // The notifier goes before the socket it watches is closed.
    delete m_notifier;
    xcb_disconnect(m_connection);
}

void SelectionProbe::whenAnswering(QObject *context, std::function<void()> answered)
{
    Question *question = questionToOwner();
    if (!question) {
        QMetaObject::invokeMethod(context, std::move(answered), Qt::QueuedConnection);
        return;
    }
    if (!question->givenUp)
        question->callbacks.push_back({ context, std::move(answered) });
}

bool SelectionProbe::answers()
{
    const Question *question = questionToOwner();
    if (!question)
        return true;
    if (question->givenUp)
        return false;
    const xcb_window_t window = question->window;
    const QDeadlineTimer deadline = question->deadline;
    pollfd socket { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    // An answered question is gone from the list.
    while (find(window) != m_questions.end()) {
        // A lost connection tells nothing: Qt reads as it would without us.
        if (xcb_connection_has_error(m_connection))
            return true;
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            giveUp(window);
            return false;
        }
        ::poll(&socket, 1, int(left));
        readAnswers();
    }
    return true;
}

SelectionProbe::Question *SelectionProbe::questionToOwner()
{
    const xcb_window_t owner = currentOwner();
    // Owners that never answered and no longer hold the clipboard are
    // forgotten, and so are their questions.
    for (auto it = m_questions.begin(); it != m_questions.end();) {
        if (it->givenUp && it->owner != owner) {
            xcb_destroy_window(m_connection, it->window);
            it = m_questions.erase(it);
        } else {
            ++it;
        }
    }
    if (owner == XCB_NONE)
        return nullptr;
    const auto asked
        = std::find_if(m_questions.begin(), m_questions.end(),
                       [owner](const Question &question) { return question.owner == owner; });
    return asked != m_questions.end() ? &*asked : &ask(owner);
}

xcb_window_t SelectionProbe::currentOwner()
{
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    // Answers read along with the reply wait in the connection's queue,
    // where the notifier does not see them.
    readAnswers();
    return owner;
}

SelectionProbe::Question &SelectionProbe::ask(xcb_window_t owner)
{
    Question question {
        xcb_generate_id(m_connection), owner, QDeadlineTimer(kAnswerMs), false, {}
    };
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, question.window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(m_connection, question.window, m_clipboard, m_targets, m_property,
                          XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    QTimer::singleShot(kAnswerMs, this, [this, window = question.window] { giveUp(window); });
    m_questions.push_back(std::move(question));
    return m_questions.back();
}

void SelectionProbe::readAnswers()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & ~0x80) == XCB_SELECTION_NOTIFY)
            answer(reinterpret_cast<xcb_selection_notify_event_t *>(event)->requestor);
        std::free(event);
    }
}

// Any answer will do, a refusal too: the owner is there to read from.
void SelectionProbe::answer(xcb_window_t window)
{
    const auto question = find(window);
    if (question == m_questions.end())
        return;
    // The window takes the property the owner may have written with it.
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
    std::vector<Callback> callbacks = std::move(question->callbacks);
    m_questions.erase(question);
    for (Callback &callback : callbacks) {
        if (callback.context)
            QMetaObject::invokeMethod(callback.context, std::move(callback.call),
                                      Qt::QueuedConnection);
    }
}

// The window stays, for the answer that may still come: a program that has
// been stopped answers once it goes on.
void SelectionProbe::giveUp(xcb_window_t window)
{
    const auto question = find(window);
    if (question == m_questions.end())
        return;
    question->givenUp = true;
    question->callbacks.clear();
}

std::vector<SelectionProbe::Question>::iterator SelectionProbe::find(xcb_window_t window)
{
    return std::find_if(m_questions.begin(), m_questions.end(),
                        [window](const Question &question) { return question.window == window; });
}
