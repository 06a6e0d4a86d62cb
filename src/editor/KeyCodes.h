#pragma once

#include <Qt>

class QKeyEvent;

// The V key's Windows virtual-key code, which key handlers compare with.
inline constexpr int kVirtualKeyV = 0x56;

// The key code Windows gives the key (its virtual-key code).
int windowsKeyCode(const QKeyEvent *event);

// The Shift argument of a Windows key handler: a bit for each modifier held.
enum ShiftState : int { NoShiftMask = 0, ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

// The modifiers as Windows key handlers receive them.
int shiftState(Qt::KeyboardModifiers modifiers);

// The character code a key without a printable character hands to KeyPress
// (Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+letter 1 to 26), or 0 when
// it has none.
int controlCharacterCode(const QKeyEvent *event);
