#pragma once

// The bare windows (bare/main.cpp): the editor widget alone, with or
// without Qt WebEngine linked, or beside a web view showing zelk's start
// page, laid out as zelk's, as programs of their own. They start as zelk
// does without zelk's own code, which tells how much of zelk's start the
// web engine takes.
namespace BareWindow {

constexpr char kTitle[] = "bare editor";

} // namespace BareWindow
