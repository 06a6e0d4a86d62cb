#pragma once

#include <QStringView>

// One character of a UTF-16 text: a surrogate pair is one, a lone
// surrogate stands for itself.
struct Character
{
    char32_t value;
    qsizetype units; // in UTF-16

    static Character at(QStringView text, qsizetype i)
    {
        const QChar first = text[i];
        if (first.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return { QChar::surrogateToUcs4(first, text[i + 1]), 2 };
        return { first.unicode(), 1 };
    }
};
