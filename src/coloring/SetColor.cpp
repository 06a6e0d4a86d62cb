#include "SetColor.h"

#include "RichTextBox.h"
#include "RuleColoredRtf.h"

void SetColor(RichTextBox &editor, const TagRule &rule, int StartPoint, int EndPoint)
{
    const int caret = editor.SelStart();
    if (StartPoint <= EndPoint)
        editor.restyleByRule(StartPoint, EndPoint + 1, rule.tags(), rule.textColor(),
                             rule.tagColor());
    editor.setSelStart(caret);
}

void RecolorAll(RichTextBox &editor, const TagRule &rule)
{
    const int caret = editor.SelStart();
    editor.restyleAllByRule(rule.tags(), rule.textColor(), rule.tagColor());
    editor.setSelStart(caret);
}

void setEditorTagRule(RichTextBox &editor, const std::shared_ptr<const TagRule> &rule)
{
    editor.setStyleColors(rule->textColor(), rule->tagColor());
    // The tag characters are all the editor reads of the rule; they keep the
    // whole of it alive.
    editor.setTagRule(std::shared_ptr<const TagSet>(rule, &rule->tags()));
    editor.setRuleColoredRtf(isRuleColoredRtf);
}
