/*
 * Tells from a key event's text or key code whether it types something, refusing both kinds while
 * Ctrl, Alt or Meta is held.
 */
#include "TypedKeys.h"

#include "CodePoint.h"

#include <QKeyEvent>

bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && QChar::isPrint(Character::at(text, 0).value)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool typesControlCharacter(const QKeyEvent *event)
{
    const int key = event->key();
    // Shift is let through: Qt reports Shift+Tab as Key_Backtab.
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
            || key == Qt::Key_Backtab);
}
