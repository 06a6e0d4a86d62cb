#pragma once

#include <functional>

class QMenu;

// What the commands of the editor's context menu that belong to the main
// window do; an empty one shows its entry disabled.
struct EditorCommands
{
    std::function<void()> find;
    std::function<void()> replace;
    std::function<void()> goToLine;
    // Fills the submenu of the files opened last.
    std::function<void(QMenu *)> fillRecentFiles;
    std::function<void()> livePreview;
};
