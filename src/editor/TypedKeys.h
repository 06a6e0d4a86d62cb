#pragma once

class QKeyEvent;

// Whether a key types a printable character: the editor inserts it in the
// insertion style and reports each character by KeyPress.
bool typesText(const QKeyEvent *event);

// Enter and Tab insert what they type, as a character key does.
bool typesControlCharacter(const QKeyEvent *event);
