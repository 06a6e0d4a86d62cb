#pragma once

#include <QString>

class ResultTable;

// Find next through a whole page, caret at its start, match at its end:
// the search engine on the page's UTF-8 bytes beside memmem of the same bytes.
namespace FindNext {

void measure(const QString &pageText, const QString &pageLabel, ResultTable &table);

} // namespace FindNext
