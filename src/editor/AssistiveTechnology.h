#pragma once

#include <QByteArrayView>
#include <functional>

class QsciScintillaBase;

// Whether an assistive technology (a screen reader) listens, and what an
// editor owes it. QScintilla's accessible object counts the characters from
// the text's start to the caret on every paint; while none listens, a
// followed editor's accessible object is a plain widget's, and QScintilla's
// is made only once one does.
class AssistiveTechnology
{
public:
    static bool listens();
    // Calls changed with listens() each time it changes, for as long as
    // editor lives.
    static void follow(QsciScintillaBase &editor, std::function<void(bool listens)> changed);
    // Tells a listener of bytes inserted at position that Scintilla's own
    // notice did not tell of, in the characters QScintilla counts.
    static void tellInserted(QsciScintillaBase &editor, long position, QByteArrayView utf8);
};
