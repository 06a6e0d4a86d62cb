#pragma once

#include "TagColoring.h"

#include <optional>

class RichTextBox;

// Colors the characters from StartPoint to EndPoint inclusive by the tag
// rule, in one pass, and puts the caret back where it was (the selection is
// then empty). A start after the end colors nothing. Recoloring is no edit.
void SetColor(RichTextBox &editor, const TagColoring &coloring, int StartPoint, int EndPoint);

// SetColor over the whole text.
void RecolorAll(RichTextBox &editor, const TagColoring &coloring);

// The color a typed character takes; none for a control character, which
// leaves the insertion color.
std::optional<Color> KeyPressColor(char32_t KeyAscii, const TagColoring &coloring);

// Gives the editor the tag rule for every character that is not typed, and
// the recognition of our own clipboard conversion, pasted from its plain text.
void ApplyTagRule(RichTextBox &editor, const TagColoring &coloring);
