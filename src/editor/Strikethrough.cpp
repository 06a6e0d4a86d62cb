/*
 * Draws strike-through with two indicators and remembers whether the font's is on, so that
 * coverInserted can extend it over new text.
 */
#include "Strikethrough.h"

Strikethrough::Strikethrough(const QsciScintillaBase &editor)
    : m_sci(editor)
{
    m_sci.setIndicatorStyle(kFontIndicator, QsciScintillaBase::INDIC_STRIKE);
    m_sci.setIndicatorStyle(kPastedIndicator, QsciScintillaBase::INDIC_STRIKE);
}

void Strikethrough::setFontStruck(bool struck)
{
    m_fontStruck = struck;
    m_sci.setIndicatorCurrent(kFontIndicator);
    if (struck)
        m_sci.fillIndicator(0, m_sci.length());
    else
        m_sci.clearIndicator(0, m_sci.length());
}
