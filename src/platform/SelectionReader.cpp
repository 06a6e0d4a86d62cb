/*
 * Fetches a selection by a chain of X requests, each transfer in a window whose id finds it again
 * when an event arrives. A transfer first asks the owner for its TARGETS, plans from them which
 * formats to fetch, then asks for those one at a time until none is left. read() drives the chain
 * by polling the socket itself; whenRead() leaves it to the socket notifier and the clock. Both
 * share m_transfers, where a transfer that missed its deadline stays as the mark of a silent
 * owner.
 */
#include "SelectionReader.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// A program that answers at all answers each step in milliseconds, and
// each piece of a large text follows the one before as fast: a megabyte
// from a healthy owner takes a few tens of milliseconds. The cap keeps the
// window from waiting half a second for an owner however slow, leaving the
// key's own work and the paint a tenth of one on a busy machine.
constexpr int kAnswerMs = 250;
// An owner that first answers after 200 ms would have until 450 ms for its next step, but the read
// still ends at 400.
constexpr int kCapMs = 400;
// A property is read in pieces of 4 MiB (the length counts 32-bit words).
constexpr uint32_t kPieceWords = 1 << 20;

// Blocks until the server replies. A failed request gives XCB_NONE, and the reply is ours to free.
xcb_atom_t atomFrom(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

// The application object owns the reader. The QPointer turns null when it is deleted, so no
// dangling pointer is handed out.
SelectionReader *SelectionReader::instance()
{
    static QPointer<SelectionReader> reader;
    // A server that refused us once is not tried again at every key.
    static bool unreachable = false;
    if (!reader && !unreachable) {
        int screen = 0;
        xcb_connection_t *connection = xcb_connect(nullptr, &screen);
        // xcb_connect returns an object even on failure, so the error has to be asked for, and the
        // failed connection still has to be disconnected.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            unreachable = true;
            return nullptr;
        }
        reader = new SelectionReader(connection, screen);
    }
    return reader;
}

SelectionReader::SelectionReader(xcb_connection_t *connection, int screen)
    : QObject(QCoreApplication::instance())
    , m_connection(connection)
    , m_notifier(
          new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this))
    , m_clock(new QTimer(this))
{
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that the display name chose, stopping at the last one if there are
    // fewer: for screen 1 of two, one step.
    for (int i = 0; i < screen && roots.rem > 1; ++i)
        xcb_screen_next(&roots);
    if (roots.rem > 0)
        m_root = roots.data->root;

    // The order is fixed by the indexes 0 to 6 read below; the RTF names follow from index 7.
    const QStringList names { u"CLIPBOARD"_qs,   u"TARGETS"_qs,
                              u"INCR"_qs,        u"ZELK_SELECTION"_qs,
                              u"UTF8_STRING"_qs, u"text/plain;charset=utf-8"_qs,
                              u"TEXT"_qs };
    const QStringList rtfNames = RichTextMime::rtfFormats();
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // All requests go out before the first reply is awaited, so the names cost about one round
    // trip together instead of one each.
    for (const QString &name : names + rtfNames) {
        const QByteArray latin1 = name.toLatin1();
        cookies.push_back(
            xcb_intern_atom(connection, false, uint16_t(latin1.size()), latin1.constData()));
    }
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies)
        atoms.push_back(atomFrom(connection, cookie));
    m_clipboard = atoms[0];
    m_targets = atoms[1];
    m_incr = atoms[2];
    m_property = atoms[3];
    m_utf8String = atoms[4];
    m_utf8Plain = atoms[5];
    m_text = atoms[6];
    // The text's targets in the order Qt prefers them.
    for (const xcb_atom_t target :
         { m_utf8String, m_utf8Plain, xcb_atom_t(XCB_ATOM_STRING), m_text })
        m_textAsks.push_back({ target, RichTextMime::kTextFormat });
    // With seven fixed names before them, rtfNames[0] belongs to atoms[7].
    for (qsizetype i = 0; i < rtfNames.size(); ++i)
        m_rtfAsks.push_back({ atoms[size_t(names.size() + i)], rtfNames[i] });

    m_clock->setSingleShot(true);
    connect(m_clock, &QTimer::timeout, this, &SelectionReader::checkDeadlines);
    connect(m_notifier, &QSocketNotifier::activated, this, &SelectionReader::readEvents);
}

SelectionReader::~SelectionReader()
{
    // The notifier goes before the socket it watches is closed.
    delete m_notifier;
    // Closing the connection also makes the server destroy the windows of transfers still listed.
    xcb_disconnect(m_connection);
}

// An empty QMimeData means that nobody owns the selection; null means that the read failed or the
// owner was already let down.
std::unique_ptr<QMimeData> SelectionReader::read(QClipboard::Mode mode, RichTextMime::Need need)
{
    const xcb_atom_t selection = selectionOf(mode);
    const xcb_window_t owner = ownerOf(selection);
    if (owner == XCB_NONE)
        return std::make_unique<QMimeData>();
    if (hasLetDown(selection, owner))
        return nullptr;
    // The first blocking read starts the cap, and the zero timer ends its validity once the event
    // loop runs again. If a key's conversion took 150 ms, its paste has 250 left.
    if (!m_blockingCapSet) {
        m_blockingCap = QDeadlineTimer(kCapMs);
        m_blockingCapSet = true;
        QTimer::singleShot(0, this, [this] { m_blockingCapSet = false; });
    }
    Transfer &transfer = start(selection, owner, need, m_blockingCap);
    // The id is kept rather than the reference, since handling an event may forget the transfer
    // and destroy it.
    const xcb_window_t window = transfer.window;
    pollfd socket { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
    for (;;) {
        // Comes before the poll: events already taken off the socket sit in xcb's queue, and
        // polling would wait for them in vain.
        readEvents();
        const auto it = find(window);
        // The transfer is gone when the owner's window was destroyed in the middle.
        if (it == m_transfers.end() || xcb_connection_has_error(m_connection))
            return nullptr;
        Transfer &current = **it;
        // Without a use callback, finish() leaves the content here. It is moved out before
        // forget() destroys the transfer.
        if (current.state == State::Done) {
            std::unique_ptr<QMimeData> content = std::move(current.content);
            forget(it);
            return content;
        }
        if (current.state == State::LetDown)
            return nullptr;
        const qint64 left = std::min(current.answerBy.remainingTime(), current.cap.remainingTime());
        if (left == 0) {
            letDown(current);
            return nullptr;
        }
        ::poll(&socket, 1, int(left));
    }
}

// The callback is queued in every case, so it does not run inside this call.
void SelectionReader::whenRead(QObject *context, QClipboard::Mode mode, RichTextMime::Need need,
                               std::function<void(const QMimeData *)> use)
{
    const xcb_atom_t selection = selectionOf(mode);
    const xcb_window_t owner = ownerOf(selection);
    if (owner == XCB_NONE) {
        QMetaObject::invokeMethod(
            context, [use = std::move(use)] { use(std::make_unique<QMimeData>().get()); },
            Qt::QueuedConnection);
        return;
    }
    // The callback is dropped without notice; the caller gets no sign that nothing will come.
    if (hasLetDown(selection, owner))
        return;
    // Each such read has a cap of its own. Setting use after start() is in time because no event
    // is handled in between, and the clock must be scheduled after it, as it skips transfers
    // without use.
    Transfer &transfer = start(selection, owner, need, QDeadlineTimer(kCapMs));
    transfer.context = context;
    transfer.use = std::move(use);
    scheduleClock();
}

// Modes other than Selection are read from the clipboard.
xcb_atom_t SelectionReader::selectionOf(QClipboard::Mode mode) const
{
    return mode == QClipboard::Selection ? m_primary : m_clipboard;
}

// Waits for a round trip to the server. XCB_NONE stands for no owner and for a lost reply alike.
xcb_window_t SelectionReader::ownerOf(xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    // Events read along with the reply wait in the connection's queue,
    // where the notifier does not see them.
    readEvents();
    // Runs after the events are read, so late answers are handled first. Erasing invalidates the
    // iterator, hence the restart from the beginning.
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        const Transfer &transfer = **it;
        if (transfer.state == State::LetDown && transfer.selection == selection
            && transfer.owner != owner) {
            forget(it);
            it = m_transfers.begin();
        } else {
            ++it;
        }
    }
    return owner;
}

// Both must match: an owner silent about the clipboard may still be asked for the primary
// selection.
bool SelectionReader::hasLetDown(xcb_atom_t selection, xcb_window_t owner) const
{
    return std::any_of(m_transfers.begin(), m_transfers.end(), [&](const auto &transfer) {
        return transfer->state == State::LetDown && transfer->selection == selection
            && transfer->owner == owner;
    });
}

// The returned reference survives growth of m_transfers, which holds pointers, but not forget().
SelectionReader::Transfer &SelectionReader::start(xcb_atom_t selection, xcb_window_t owner,
                                                  RichTextMime::Need need, QDeadlineTimer cap)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->selection = selection;
    transfer->owner = owner;
    transfer->window = xcb_generate_id(m_connection);
    transfer->need = need;
    transfer->cap = cap;
    transfer->asks.push_back({ m_targets, {} });
    // The pieces of an incremental transfer are told by the property's changes.
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, transfer->window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &propertyChanges);
    // An owner that exits in the middle is not waited for.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this leaves the owner's own choice of events alone.
    xcb_change_window_attributes(m_connection, owner, XCB_CW_EVENT_MASK, &structure);
    m_transfers.push_back(std::move(transfer));
    Transfer &started = *m_transfers.back();
    ask(started);
    return started;
}

// Needs at least one ask. The step's state is reset here, while the cap runs on, and the flush
// sends what xcb would otherwise hold in its buffer.
void SelectionReader::ask(Transfer &transfer)
{
    transfer.incremental = false;
    transfer.pieces.clear();
    transfer.answerBy = QDeadlineTimer(kAnswerMs);
    xcb_convert_selection(m_connection, transfer.window, transfer.selection,
                          transfer.asks.front().target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void SelectionReader::readEvents()
{
    // Handlers may wait for replies and so queue more events; the loop takes those too before it
    // ends.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The mask strips the flag of events sent by another client, as SelectionNotify is: 159
        // becomes 31. X errors arrive with type 0 and fall to the default, for instance when the
        // owner's window vanished before we watched it.
        switch (event->response_type & ~0x80) {
        case XCB_SELECTION_NOTIFY:
            onSelectionNotify(*reinterpret_cast<xcb_selection_notify_event_t *>(event));
            break;
        case XCB_PROPERTY_NOTIFY:
            onPropertyNotify(*reinterpret_cast<xcb_property_notify_event_t *>(event));
            break;
        case XCB_DESTROY_NOTIFY:
            onOwnerGone(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
            break;
        default:
            break;
        }
        std::free(event);
    }
    scheduleClock();
}

void SelectionReader::onSelectionNotify(const xcb_selection_notify_event_t &event)
{
    const auto it = find(event.requestor);
    if (it == m_transfers.end())
        return;
    Transfer &transfer = **it;
    // A late answer: the owner speaks again, and may be asked again.
    if (transfer.state == State::LetDown) {
        forget(it);
        return;
    }
    // An answer for another target than the one being asked is ignored, and once INCR has begun
    // the data comes by property changes instead.
    if (transfer.state != State::Running || transfer.incremental
        || event.target != transfer.asks.front().target)
        return;
    // A refusal is passed on as a property without a type, which moves the transfer to its next
    // ask.
    if (event.property == XCB_NONE) {
        answered(transfer, {});
        return;
    }
    const Property property = takeProperty(transfer.window);
    if (property.type == m_incr) {
        // Deleting the property, as reading it did, asks for the first piece.
        transfer.incremental = true;
        transfer.answerBy = QDeadlineTimer(kAnswerMs);
        return;
    }
    answered(transfer, property);
}

void SelectionReader::onPropertyNotify(const xcb_property_notify_event_t &event)
{
    // Our own deletions are reported here as well, and must not be taken for new pieces.
    if (event.atom != m_property || event.state != XCB_PROPERTY_NEW_VALUE)
        return;
    const auto it = find(event.window);
    if (it == m_transfers.end())
        return;
    Transfer &transfer = **it;
    if (transfer.state == State::LetDown) {
        forget(it);
        return;
    }
    // An ordinary answer also writes the property; that one is read on its SelectionNotify.
    if (transfer.state != State::Running || !transfer.incremental)
        return;
    const Property piece = takeProperty(transfer.window);
    // An empty piece ends an incremental transfer. If the property could not be read, its type is
    // XCB_NONE and the gathered pieces count as refused.
    if (piece.bytes.isEmpty()) {
        answered(transfer, { piece.type, std::exchange(transfer.pieces, {}) });
        return;
    }
    transfer.pieces += piece.bytes;
    // The step's deadline is renewed with each piece; the cap is not.
    transfer.answerBy = QDeadlineTimer(kAnswerMs);
}

// Pending callbacks of this owner are dropped uncalled. Finished transfers stay, since read() has
// yet to collect their content.
void SelectionReader::onOwnerGone(xcb_window_t owner)
{
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        if ((*it)->owner == owner && (*it)->state != State::Done) {
            forget(it);
            it = m_transfers.begin();
        } else {
            ++it;
        }
    }
}

void SelectionReader::answered(Transfer &transfer, const Property &property)
{
    // Copied, because the erase below destroys the original. If UTF8_STRING is refused, the next
    // text target is tried; the format is removed only when its last target fails.
    const Ask asked = transfer.asks.front();
    transfer.asks.erase(transfer.asks.begin());
    // A refused TARGETS gives an empty list, so the read finishes with empty content rather than
    // failing.
    if (asked.target == m_targets) {
        planFormats(transfer, property);
    } else if (property.type != XCB_NONE) {
        if (asked.format == RichTextMime::kTextFormat) {
            QByteArray bytes = property.bytes;
            // Owners written in C often send the string's terminator along.
            if (bytes.endsWith('\0'))
                bytes.chop(1);
            // The type that came back decides the decoding, not the target asked for, since an
            // owner may answer TEXT in an encoding of its choice.
            const bool latin1 = property.type == XCB_ATOM_STRING || property.type == m_text;
            transfer.content->setText(latin1 ? QString::fromLatin1(bytes)
                                             : QString::fromUtf8(bytes));
        } else {
            transfer.content->setData(asked.format, property.bytes);
        }
        // One successful answer settles a format, so its remaining targets are not asked.
        std::erase_if(transfer.asks, [&](const Ask &ask) { return ask.format == asked.format; });
    } else if (std::none_of(transfer.asks.begin(), transfer.asks.end(),
                            [&](const Ask &ask) { return ask.format == asked.format; })) {
        // What was asked for and never came is not there to paste or convert.
        transfer.content->removeFormat(asked.format);
    }
    // May finish and destroy the transfer, so it must not be touched afterwards.
    nextAsk(transfer);
}

// The content lists every format offered that a paste reads, and the asks
// fetch those that the need takes.
void SelectionReader::planFormats(Transfer &transfer, const Property &targets)
{
    // The value is an array of 4-byte atoms; an incomplete one at the end is dropped, so 10 bytes
    // give 2.
    std::vector<xcb_atom_t> offered(size_t(targets.bytes.size()) / sizeof(xcb_atom_t));
    std::memcpy(offered.data(), targets.bytes.constData(), offered.size() * sizeof(xcb_atom_t));
    // Keeps the order of our own list, not the owner's, so the preferred target is asked first.
    const auto offeredAsks = [&](const std::vector<Ask> &asks) {
        std::vector<Ask> found;
        std::copy_if(asks.begin(), asks.end(), std::back_inserter(found), [&](const Ask &ask) {
            return std::find(offered.begin(), offered.end(), ask.target) != offered.end();
        });
        return found;
    };
    const std::vector<Ask> text = offeredAsks(m_textAsks);
    const std::vector<Ask> rtf = offeredAsks(m_rtfAsks);
    // Offered formats are entered with empty data first. Those fetched are filled in later; the
    // others stay listed but empty.
    transfer.content = std::make_unique<QMimeData>();
    if (!text.empty())
        transfer.content->setData(RichTextMime::kTextFormat, {});
    for (const Ask &ask : rtf)
        transfer.content->setData(ask.format, {});

    using Need = RichTextMime::Need;
    // Under TextUnlessRtf an owner offering RTF is asked for nothing more, and the read ends with
    // the list of formats alone.
    const bool fetchText = transfer.need == Need::Text || transfer.need == Need::TextAndRtf
        || (transfer.need == Need::TextUnlessRtf && rtf.empty());
    if (fetchText)
        transfer.asks.insert(transfer.asks.end(), text.begin(), text.end());
    // One RTF target is tried, with no second choice if it is refused.
    if (transfer.need == Need::TextAndRtf && !rtf.empty())
        transfer.asks.push_back(rtf.front());
}

void SelectionReader::nextAsk(Transfer &transfer)
{
    if (transfer.asks.empty())
        finish(transfer);
    else
        ask(transfer);
}

void SelectionReader::finish(Transfer &transfer)
{
    transfer.state = State::Done;
    if (!transfer.use)
        return;
    // The reads from the event loop are done with here; a blocking read
    // takes its content itself.
    std::shared_ptr<QMimeData> content = std::move(transfer.content);
    // The content is shared because std::function needs a copyable lambda, and it must live until
    // the queued call has run. If the context was deleted meanwhile, the result is discarded.
    if (transfer.context) {
        QMetaObject::invokeMethod(
            transfer.context, [use = std::move(transfer.use), content] { use(content.get()); },
            Qt::QueuedConnection);
    }
    forget(find(transfer.window));
}

// The window stays, for the answer that may still come: a program that has
// been stopped answers once it goes on.
void SelectionReader::letDown(Transfer &transfer)
{
    // The entry itself remains for hasLetDown() to find; the data and the callback go, so a late
    // answer cannot reach the caller.
    transfer.state = State::LetDown;
    transfer.content.reset();
    transfer.pieces.clear();
    transfer.use = nullptr;
}

void SelectionReader::checkDeadlines()
{
    // An answer that arrived before the clock fired is taken first, so a busy event loop does not
    // count against the owner.
    readEvents();
    for (const auto &transfer : m_transfers) {
        // Blocking reads have no use callback and watch their deadlines in read().
        if (transfer->state == State::Running && transfer->use
            && (transfer->answerBy.hasExpired() || transfer->cap.hasExpired()))
            letDown(*transfer);
    }
    scheduleClock();
}

// The clock wakes for the nearest deadline of the reads from the event loop.
void SelectionReader::scheduleClock()
{
    std::optional<qint64> nearest;
    for (const auto &transfer : m_transfers) {
        if (transfer->state != State::Running || !transfer->use)
            continue;
        const qint64 left
            = std::min(transfer->answerBy.remainingTime(), transfer->cap.remainingTime());
        // With 180 ms left for one read and 90 for another, the clock is set to 90.
        nearest = std::min(nearest.value_or(left), left);
    }
    if (nearest)
        m_clock->start(int(*nearest));
    else
        m_clock->stop();
}

// Deletes the property as it reads its last piece: that asks an
// incremental owner for the next one.
SelectionReader::Property SelectionReader::takeProperty(xcb_window_t window)
{
    Property property;
    uint32_t offset = 0;
    for (;;) {
        // The server deletes the property only when a reply reaches its end. A value of 10 MiB
        // comes as 4, 4 and 2, and goes with the third.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, true, window, m_property, XCB_GET_PROPERTY_TYPE_ANY,
                             offset, kPieceWords),
            nullptr);
        if (!reply)
            return {};
        const int length = xcb_get_property_value_length(reply);
        property.type = reply->type;
        property.bytes.append(static_cast<const char *>(xcb_get_property_value(reply)), length);
        const uint32_t after = reply->bytes_after;
        std::free(reply);
        // A zero length ends the loop too, as the offset would not advance.
        if (after == 0 || length == 0)
            return property;
        // The offset counts 32-bit words: a full piece of 4 MiB moves it by 1048576.
        offset += uint32_t(length) / 4;
    }
}

std::vector<std::unique_ptr<SelectionReader::Transfer>>::iterator
SelectionReader::find(xcb_window_t window)
{
    // Gives end() for a window already forgotten, which callers handling events must check.
    return std::find_if(m_transfers.begin(), m_transfers.end(),
                        [window](const auto &transfer) { return transfer->window == window; });
}

// The window takes its property along.
void SelectionReader::forget(std::vector<std::unique_ptr<Transfer>>::iterator transfer)
{
    // Destroys the Transfer and invalidates iterators into m_transfers. Later events for the
    // window find no transfer and are ignored.
    xcb_destroy_window(m_connection, (*transfer)->window);
    xcb_flush(m_connection);
    m_transfers.erase(transfer);
}
