#pragma once

// A window of the editor widget alone, or of it beside a web view showing
// zelk's start page, laid out as zelk's: the same start-up without zelk's
// own code, which tells how much of zelk's start the web engine takes.
namespace BareWindow {

constexpr char kArgument[] = "--window";
constexpr char kEditor[] = "editor";
constexpr char kEditorAndPreview[] = "editor-and-preview";
constexpr char kTitle[] = "bare editor";

// zelk_deskbench --window editor|editor-and-preview START_PAGE
int run(int argc, char *argv[]);

} // namespace BareWindow
