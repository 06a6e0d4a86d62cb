#pragma once

#include <QString>

// A web page as Japanese users write them: varied markup with attributes,
// hiragana, katakana and kanji, entities, comments and CR LF line endings.
// The same size always gives the same page.
class SamplePage
{
public:
    // A complete page whose code page 932 form takes at least cp932Bytes.
    static QString make(qsizetype cp932Bytes);

    // Writes text as code page 932 to path; returns the number of bytes.
    static qint64 write(const QString &text, const QString &path);
};
