#include "TextBox.h"

#include "Clipboard.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

TextBox::TextBox(QWidget *parent)
    : QLineEdit(parent)
{
}

void TextBox::pasteFrom(QClipboard::Mode mode)
{
    Clipboard::read(mode, RichTextMime::Need::Text, [this](const QMimeData *clipboard) {
        const QString text = RichTextMime::text(clipboard);
        // As QLineEdit's own paste: one undo step of its own.
        if (!text.isEmpty() || hasSelectedText())
            insert(text);
    });
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The middle button places the caret where it is pressed, and pastes the
// selection as it is released, as in QLineEdit.
void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (!pastesSelection(event)) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    event->accept();
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!pastesSelection(event)) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    deselect();
    pasteFrom(QClipboard::Selection);
    event->accept();
}

bool TextBox::pastesSelection(const QMouseEvent *event) const
{
    return event->button() == Qt::MiddleButton && !isReadOnly()
        && QGuiApplication::clipboard()->supportsSelection();
}

// QLineEdit's own menu reads the clipboard's text to enable Paste, with
// Qt's wait: this one, the same otherwise, asks for the formats alone, and
// without the wait.
void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    const bool selected = hasSelectedText();
    const bool editable = !isReadOnly();
    bool pastable = false;
    Clipboard::read(
        QClipboard::Clipboard, RichTextMime::Need::Formats,
        [&](const QMimeData *clipboard) { pastable = RichTextMime::hasText(clipboard); });
    QMenu menu(this);
    const auto add = [&](const QString &label, QKeySequence::StandardKey key, bool enabled,
                         const std::function<void()> &command) {
        QAction *action = menu.addAction(label, this, command);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    // Qt's own words for its line edits' menu, in the user's language.
    add(QLineEdit::tr("&Undo"), QKeySequence::Undo, editable && isUndoAvailable(),
        [this] { undo(); });
    add(QLineEdit::tr("&Redo"), QKeySequence::Redo, editable && isRedoAvailable(),
        [this] { redo(); });
    menu.addSeparator();
    add(QLineEdit::tr("Cu&t"), QKeySequence::Cut, editable && selected, [this] { cut(); });
    add(QLineEdit::tr("&Copy"), QKeySequence::Copy, selected, [this] { copy(); });
    add(QLineEdit::tr("&Paste"), QKeySequence::Paste, editable && pastable,
        [this] { pasteFrom(QClipboard::Clipboard); });
    add(QLineEdit::tr("Delete"), QKeySequence::Delete, editable && selected, [this] { del(); });
    menu.addSeparator();
    add(QLineEdit::tr("Select All"), QKeySequence::SelectAll, !text().isEmpty(),
        [this] { selectAll(); });
    menu.exec(event->globalPos());
    event->accept();
}
