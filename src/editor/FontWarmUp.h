#pragma once

#include "RichTextFont.h"

class QsciScintillaBase;

// Draws what a page of markup and Japanese prose shows most, once, while
// the program is idle, so that the first text the editor paints does not
// wait for the font's faces to load and these glyphs to be drawn.
class FontWarmUp
{
public:
    // After the editor's first paint, so that the window shows without
    // waiting for it: in font as it is then; font lives as long as the editor.
    static void afterFirstPaint(QsciScintillaBase &editor, const RichTextFont &font);
    static void drawSampleText(const RichTextFont &font);
};
