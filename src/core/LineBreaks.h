#pragma once

#include <QString>

// Every line break of text (CR LF, a lone CR or a lone LF) as eol.
inline QString withLineBreaks(QString text, QStringView eol)
{
    text.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    if (eol != u"\n")
        text.replace(u"\n"_qs, eol.toString());
    return text;
}
