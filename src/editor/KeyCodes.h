#pragma once

#include <Qt>

class QKeyEvent;

// The key code Windows gives the key (its virtual-key code).
int windowsKeyCode(const QKeyEvent *event);

// The modifiers as Windows key handlers receive them: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers modifiers);

// The character code a key without a printable character hands to KeyPress
// (Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+letter 1 to 26), or 0 when
// it has none.
int controlCharacterCode(const QKeyEvent *event);
