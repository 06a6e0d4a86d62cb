#pragma once

#include "Color.h"
#include "RichTextBox.h"

#include <QString>

// The colors of the editor's characters as a pattern: 'T' for the tag
// color, '.' for the text color, '?' for any other; one letter per
// character (a surrogate pair is one).
inline QString colorPattern(const RichTextBox &box, Color textColor, Color tagColor)
{
    QString pattern;
    const long length = box.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long i = 0; i < length; i = box.SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, i)) {
        // Scintilla answers a style above 127 as a negative char.
        const long style = box.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, i) & 0xFF;
        const auto fore = Color(box.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style));
        pattern += fore == tagColor ? u'T' : fore == textColor ? u'.' : u'?';
    }
    return pattern;
}
