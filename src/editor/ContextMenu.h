#pragma once

#include "EditorCommands.h"

#include <QPoint>

struct EditorCommands;

class QsciScintilla;

// The editor's context menu, Windows' edit menu in Japanese: undo, redo,
// cut, copy, paste, delete and select all, each enabled only where it can
// act, and run through the editor's own slots (its paste among them); then
// find, replace, go to line, the files opened last and the live preview,
// which the main window's commands do.
class ContextMenu
{
public:
    // pastable: the clipboard holds text or rich text.
    static void exec(QsciScintilla &editor, QPoint globalPos, bool pastable,
                     const EditorCommands &commands);
};
