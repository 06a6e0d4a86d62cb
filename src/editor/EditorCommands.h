#pragma once

#include <functional>

class QMenu;

// What the editor's context menu runs beyond editing, given by the window.
struct EditorCommands
{
    std::function<void()> find, replace, goToLine;
    std::function<void(QMenu *)> fillRecentFiles;
};
