#pragma once

#include <QPoint>

struct EditorCommands;

class QsciScintilla;

// The editor's context menu, Windows' edit menu in Japanese: undo, redo,
// cut, copy, paste, delete and select all, each enabled only where it can
// act, and run through the editor's own slots (its paste among them); then
// the window's commands, among them the files opened last.
class ContextMenu
{
public:
    // pastable: the clipboard holds text or rich text.
    static void exec(QsciScintilla &editor, QPoint globalPos, bool pastable,
                     const EditorCommands &commands);
};
