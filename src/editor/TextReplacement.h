#pragma once

#include <QByteArray>

// One replacement of a replace all: length bytes of the UTF-8 text from
// start give way to text.
struct TextReplacement
{
    long start = 0;
    long length = 0;
    QByteArray text;
};
