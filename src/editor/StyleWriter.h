#pragma once

#include "ScintillaCalls.h"

#include <QByteArray>

class DeferredColoring;

// Hands styles over to Scintilla. Scintilla lays out a whole line at once
// and caches the measured widths only of pieces shorter than 30 bytes: a
// longer run of one style is shaped anew, in pieces of 100 bytes, on every
// change of its line, which freezes the window on a line of megabytes. Long
// runs of the text and tag styles therefore alternate, every few bytes or
// every character, with a twin style alike in every attribute (TwinPieces),
// so that Scintilla sees short pieces it measures once.
class StyleWriter
{
public:
    // Sets Scintilla's cache of measured pieces to what long lines need.
    // What is written is styled for good: deferred no longer.
    StyleWriter(const QsciScintillaBase &editor, DeferredColoring &deferred);

    // Hands styles over from start in one piece, each long run of the text
    // or tag style cut into short pieces that alternate with its twin.
    void applyStyles(long start, QByteArray styles) const;
    // Hands over the styles of text just inserted at start, the text and tag
    // styles as their base styles: cut so that no piece joins the text's
    // beside it, whose styles stay as they are (text the rule is still to
    // style will be cut to keep apart from it). The text's bytes are given, as
    // they stand in Scintilla.
    void styleInserted(long start, QByteArrayView text, char *styles) const;
    // Gives [start, start + length) one style.
    void styleBytes(long start, long length, int style) const;
    // The text or tag style, or its twin, that a character typed at position
    // takes so that the piece before it stays short. Text before it that the
    // rule is still to style is read as it stands: once styled, its pieces
    // keep apart from the typed one.
    int typedStyle(long position, int style) const;

private:
    ScintillaCalls m_sci;
    DeferredColoring &m_deferred;
};
