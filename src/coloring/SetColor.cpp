#include "SetColor.h"

#include "RichTextBox.h"
#include "RuleColoredRtf.h"
#include "TagSet.h"

#include <memory>

void SetColor(RichTextBox &editor, const TagColoring &coloring, int StartPoint, int EndPoint)
{
    const int caret = editor.SelStart();
    if (StartPoint <= EndPoint) {
        const TagSet tags(coloring.textTag);
        editor.restyleByRule(StartPoint, EndPoint + 1, tags, coloring.textColor, coloring.tagColor);
    }
    editor.setSelStart(caret);
}

void RecolorAll(RichTextBox &editor, const TagColoring &coloring)
{
    SetColor(editor, coloring, 0, editor.TextLength());
}

std::optional<Color> KeyPressColor(char32_t KeyAscii, const TagColoring &coloring)
{
    if (KeyAscii < U' ')
        return std::nullopt;
    return TagSet(coloring.textTag).contains(KeyAscii) ? coloring.tagColor : coloring.textColor;
}

void ApplyTagRule(RichTextBox &editor, const TagColoring &coloring)
{
    editor.setTagRule(std::make_shared<const TagSet>(coloring.textTag));
    editor.setRuleColoredRtf(isRuleColoredRtf);
}
