#pragma once

#include "RichTextMime.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

class QMimeData;
class QSocketNotifier;
class QTimer;

// Reads the X clipboard and primary selection from the program that holds
// them, on a connection to the X server of our own: the selection is
// converted into a property of a window of ours, which is read and deleted,
// piece by piece when the owner sends it incrementally (INCR). Qt reads on
// the application's connection and waits there, the window frozen, up to
// five seconds for an owner that is stopped, hung, or gone in the middle.
// Here the owner must answer each step within a short deadline, renewed
// while data still arrives, and a read ends at a cap however slowly the data
// comes. An owner that has let a read down is not asked again while it
// holds the selection, until it answers that read after all.
class SelectionReader : public QObject
{
    Q_OBJECT

public:
    // The application's reader, connected on first use; null when the X
    // server cannot be reached this way.
    static SelectionReader *instance();
    ~SelectionReader() override;

    // What mode's selection holds, fetched as need says; null when its
    // owner does not hand it over in time. Reads made without the event
    // loop running between them (a key's conversion and its paste) share one
    // cap.
    std::unique_ptr<QMimeData> read(QClipboard::Mode mode, RichTextMime::Need need);
    // The same with the event loop running meanwhile: calls use from the
    // event loop with what arrived in time, never when it did not.
    void whenRead(QObject *context, QClipboard::Mode mode, RichTextMime::Need need,
                  std::function<void(const QMimeData *)> use);

private:
    // One ConvertSelection: a target and the format it brings.
    struct Ask
    {
        xcb_atom_t target;
        QString format;
    };
    enum class State { Running, Done, LetDown };
    // A read of one selection, in a window of its own, so that an answer
    // that comes too late is known for what it is.
    struct Transfer
    {
        xcb_atom_t selection;
        xcb_window_t owner;
        xcb_window_t window;
        RichTextMime::Need need;
        QDeadlineTimer cap;
        QDeadlineTimer answerBy;
        State state = State::Running;
        // The first is being asked; TARGETS comes first of all.
        std::vector<Ask> asks;
        bool incremental = false;
        QByteArray pieces;
        std::unique_ptr<QMimeData> content;
        QPointer<QObject> context;
        std::function<void(const QMimeData *)> use;
    };
    struct Property
    {
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
    };

    SelectionReader(xcb_connection_t *connection, int screen);

    xcb_atom_t selectionOf(QClipboard::Mode mode) const;
    // Forgets the reads let down by owners that no longer hold their
    // selection.
    xcb_window_t ownerOf(xcb_atom_t selection);
    bool hasLetDown(xcb_atom_t selection, xcb_window_t owner) const;
    Transfer &start(xcb_atom_t selection, xcb_window_t owner, RichTextMime::Need need,
                    QDeadlineTimer cap);
    void ask(Transfer &transfer);
    void readEvents();
    void onSelectionNotify(const xcb_selection_notify_event_t &event);
    void onPropertyNotify(const xcb_property_notify_event_t &event);
    void onOwnerGone(xcb_window_t owner);
    void answered(Transfer &transfer, const Property &property);
    void planFormats(Transfer &transfer, const Property &targets);
    void nextAsk(Transfer &transfer);
    void finish(Transfer &transfer);
    void letDown(Transfer &transfer);
    void checkDeadlines();
    void scheduleClock();
    Property takeProperty(xcb_window_t window);
    std::vector<std::unique_ptr<Transfer>>::iterator find(xcb_window_t window);
    void forget(std::vector<std::unique_ptr<Transfer>>::iterator transfer);

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_primary = XCB_ATOM_PRIMARY;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE;
    xcb_atom_t m_utf8Plain = XCB_NONE;
    xcb_atom_t m_text = XCB_NONE;
    std::vector<Ask> m_textAsks;
    std::vector<Ask> m_rtfAsks;
    QSocketNotifier *m_notifier;
    QTimer *m_clock;
    // The cap of the reads made since the event loop last ran.
    QDeadlineTimer m_blockingCap;
    bool m_blockingCapSet = false;
    std::vector<std::unique_ptr<Transfer>> m_transfers;
};
