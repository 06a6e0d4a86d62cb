#pragma once

#include "TextSearch.h"

#include <QString>

// What a search of the dialog asks for: the text to find, the options, and
// what a replacement puts in.
struct SearchRequest
{
    QString pattern;
    SearchOptions options;
    QString replacement;
};
