#pragma once

#include <QRect>

// Where the editor pane goes, in twips, for a window whose outer size
// (frame included) is outerWidth by outerHeight twips: fixed left and top,
// filling the rest but for a right margin, never a negative size.
QRect EditorPlacement(int outerWidth, int outerHeight);
