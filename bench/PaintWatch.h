#pragma once

#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

// Tells whether a timed repaint really painted the editor.
class PaintWatch
{
public:
    explicit PaintWatch(QsciScintilla &editor)
        : m_editor(editor)
        , m_connection(
              QObject::connect(&editor, &QsciScintillaBase::SCN_PAINTED, [this] { ++m_paints; }))
    {
    }
    ~PaintWatch() { QObject::disconnect(m_connection); }
    PaintWatch(const PaintWatch &) = delete;
    PaintWatch &operator=(const PaintWatch &) = delete;

    // Paints what the editor shows, now.
    void repaint()
    {
        const int before = m_paints;
        m_editor.viewport()->repaint();
        if (m_paints == before)
            ++m_missed;
    }
    // Paints what the editor asked to have painted, as the event loop would
    // next: after a key press, the lines it changed.
    void paintPending()
    {
        const int before = m_paints;
        QCoreApplication::sendPostedEvents(m_editor.window(), QEvent::UpdateRequest);
        if (m_paints == before)
            ++m_missed;
    }
    int missed() const { return m_missed; }

private:
    QsciScintilla &m_editor;
    QMetaObject::Connection m_connection;
    int m_paints = 0;
    int m_missed = 0;
};
