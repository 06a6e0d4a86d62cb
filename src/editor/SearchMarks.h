#pragma once

#include "ScintillaCalls.h"

#include <QList>
#include <utility>

// The marks of every match of a search: a box under the text, an indicator
// and never a style, since the styles carry the tag colors.
class SearchMarks
{
public:
    static constexpr int kIndicator = QsciScintillaBase::INDIC_CONTAINER + 2;

    explicit SearchMarks(const QsciScintillaBase &editor);

    // The marks of before go; ranges are byte ranges, start and length.
    void mark(const QList<std::pair<long, long>> &ranges);
    void clear();

private:
    ScintillaCalls m_sci;
    bool m_marked = false;
};
