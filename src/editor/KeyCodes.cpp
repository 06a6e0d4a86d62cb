/*
 * Translates Qt key events into the numbers Windows key handlers expect. windowsKeyCode() computes
 * letters, digits and function keys and looks the others up in two tables, the keypad's first;
 * controlCharacterCode() and shiftState() give the character code and the modifier bits of a key
 * press. A result of 0 from either key function means that the key has no code here.
 */
#include "KeyCodes.h"

#include <QKeyEvent>
#include <algorithm>
#include <iterator>

namespace {

struct KeyCode
{
    int qtKey;
    int code;
};

// Windows virtual-key codes (punctuation as on a US layout).
constexpr KeyCode kKeyCodes[] = {
    { Qt::Key_Backspace, 8 },    { Qt::Key_Tab, 9 },
    { Qt::Key_Backtab, 9 },      { Qt::Key_Return, 13 },
    { Qt::Key_Enter, 13 },       { Qt::Key_Shift, 16 },
    { Qt::Key_Control, 17 },     { Qt::Key_Alt, 18 },
    { Qt::Key_Pause, 19 },       { Qt::Key_CapsLock, 20 },
    { Qt::Key_Escape, 27 },      { Qt::Key_Henkan, 28 },
    { Qt::Key_Muhenkan, 29 },    { Qt::Key_Space, 32 },
    { Qt::Key_PageUp, 33 },      { Qt::Key_PageDown, 34 },
    { Qt::Key_End, 35 },         { Qt::Key_Home, 36 },
    { Qt::Key_Left, 37 },        { Qt::Key_Up, 38 },
    { Qt::Key_Right, 39 },       { Qt::Key_Down, 40 },
    { Qt::Key_Print, 44 },       { Qt::Key_Insert, 45 },
    { Qt::Key_Delete, 46 },      { Qt::Key_Menu, 93 },
    { Qt::Key_NumLock, 144 },    { Qt::Key_ScrollLock, 145 },
    { Qt::Key_Semicolon, 186 },  { Qt::Key_Equal, 187 },
    { Qt::Key_Comma, 188 },      { Qt::Key_Minus, 189 },
    { Qt::Key_Period, 190 },     { Qt::Key_Slash, 191 },
    { Qt::Key_QuoteLeft, 192 },  { Qt::Key_BracketLeft, 219 },
    { Qt::Key_Backslash, 220 },  { Qt::Key_BracketRight, 221 },
    { Qt::Key_Apostrophe, 222 },
};

constexpr KeyCode kKeypadCodes[] = {
    { Qt::Key_Asterisk, 106 }, { Qt::Key_Plus, 107 },  { Qt::Key_Minus, 109 },
    { Qt::Key_Period, 110 },   { Qt::Key_Slash, 111 },
};

} // namespace

int windowsKeyCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Qt's values for A to Z and 0 to 9 are the virtual-key codes themselves.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    // A 5 gives 53 on the main keyboard and 96 + 5 = 101 on the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 96 + key - Qt::Key_0 : key;
    // F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + key - Qt::Key_F1;
    const auto codeIn = [key](const auto &table) {
        const auto found = std::find_if(std::begin(table), std::end(table),
                                        [key](const KeyCode &entry) { return entry.qtKey == key; });
        return found == std::end(table) ? 0 : found->code;
    };
    // The same Qt key can have two codes: minus is 109 on the keypad and 189 elsewhere. Keypad
    // keys missing from the first table, such as Enter, go on to the general one.
    if (keypad) {
        if (const int code = codeIn(kKeypadCodes))
            return code;
    }
    return codeIn(kKeyCodes);
}

int shiftState(Qt::KeyboardModifiers modifiers)
{
    // Shift and Ctrl together give 1 | 2 = 3.
    return (modifiers & Qt::ShiftModifier ? ShiftMask : NoShiftMask)
        | (modifiers & Qt::ControlModifier ? CtrlMask : NoShiftMask)
        | (modifiers & Qt::AltModifier ? AltMask : NoShiftMask);
}

int controlCharacterCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    // Ctrl with Alt is left out, since Windows reports AltGr as that pair and AltGr types
    // characters. Ctrl+C gives 3.
    const auto modifiers = event->modifiers();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)
        && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return event->key() - Qt::Key_A + 1;
    return 0;
}
