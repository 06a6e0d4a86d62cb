#pragma once

#include "ScintillaCalls.h"

// Scintilla's styles have no strike-through: it is an indicator drawn over
// the text, one for the editor font's, over the whole text and whatever
// enters it, and one for the struck-out runs of pasted rich text.
class Strikethrough
{
public:
    static constexpr int kFontIndicator = QsciScintillaBase::INDIC_CONTAINER;
    static constexpr int kPastedIndicator = QsciScintillaBase::INDIC_CONTAINER + 1;

    explicit Strikethrough(const QsciScintillaBase &editor);

    // Both lines are drawn in the text color.
    void setColor(Color color) const
    {
        m_sci.setIndicatorFore(kFontIndicator, color);
        m_sci.setIndicatorFore(kPastedIndicator, color);
    }
    // The editor font's strike-through, over the whole text.
    void setFontStruck(bool struck);
    // Text that entered: struck out with the font.
    void coverInserted(long start, long length) const
    {
        if (!m_fontStruck)
            return;
        m_sci.setIndicatorCurrent(kFontIndicator);
        m_sci.fillIndicator(start, length);
    }

private:
    ScintillaCalls m_sci;
    bool m_fontStruck = false;
};
