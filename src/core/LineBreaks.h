#pragma once

#include <QString>
#include <algorithm>

// Every line break of text (CR LF, a lone CR or a lone LF) as eol.
inline QString withLineBreaks(QString text, QStringView eol)
{
    // Text without a line break stays as it is, not copied.
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar ch) { return ch == u'\r' || ch == u'\n'; }))
        return text;
    text.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    if (eol != u"\n")
        text.replace(u"\n"_qs, eol.toString());
    return text;
}
