#pragma once

#include "TagRule.h"

#include <memory>

class RichTextBox;

// Colors the characters from StartPoint to EndPoint inclusive by the tag
// rule, in one pass, and puts the caret back where it was (the selection is
// then empty). A start after the end colors nothing. Recoloring is no edit.
void SetColor(RichTextBox &editor, const TagRule &rule, int StartPoint, int EndPoint);

// SetColor over the whole text. Only what is shown is colored at once: the
// rest takes the rule when it is shown or read, except what is given other
// styles before then (pasted rich text keeps its formats).
void RecolorAll(RichTextBox &editor, const TagRule &rule);

// Gives the editor the rule's colors and its tag characters, which every
// character then takes, typed or not, and the recognition of our own
// clipboard conversion, pasted from its plain text.
void setEditorTagRule(RichTextBox &editor, const std::shared_ptr<const TagRule> &rule);
