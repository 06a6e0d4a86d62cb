/*
 * Times a forward search whose match lies at the end of the page, so that nearly all of the text
 * is scanned, and sets it beside memmem over the same UTF-8 bytes. The page is converted once, the
 * timings are gathered in turn, and only then are the found positions checked and the rows
 * written. A wrong position adds a warning but does not hold back the rows.
 */
#include "FindNext.h"

#include "Cells.h"
#include "ResultTable.h"
#include "TextSearch.h"

#include <cstring>
#include <iterator>

using namespace Cells;

namespace {

constexpr int kRuns = 21;
// Factors on the floor's median: with a floor of 2 ms, the exact search may take 3 ms and the
// searches that ignore character width 6 ms.
constexpr double kExactRatio = 1.5;
constexpr double kWidthRatio = 3;
// The page's one closing html tag: its last line.
const QString kNeedle = u"</html>"_qs;

} // namespace

void FindNext::measure(const QString &pageText, const QString &pageLabel, ResultTable &table)
{
    const QByteArray utf8 = pageText.toUtf8();
    const QByteArray needle = kNeedle.toUtf8();
    // A byte offset, like the results compared with it. Both searches start at the front and stop
    // at their first match, so they agree with this last index only while the page holds the tag
    // once.
    const qsizetype expected = utf8.lastIndexOf(needle);
    struct Variant
    {
        QString name;
        SearchOptions options;
        double ratio;
    };
    const Variant variants[] = {
        { u"find next, match at the end, caret at start"_qs,
          { true, false, false, false },
          kExactRatio },
        { u"  the same, 全角と半角を区別しない"_qs, { true, false, false, true }, kWidthRatio },
        { u"  the same, 全角と半角を区別しない, case-insensitive"_qs,
          { false, false, false, true },
          kWidthRatio },
    };
    // Runs of the floor and of each search take turns, so that each sees the same caches.
    Timings floor;
    Timings ours[std::size(variants)];
    qsizetype starts[std::size(variants)] = {};
    const void *found = nullptr;
    for (int run = 0; run < kRuns; ++run) {
        floor.time([&] {
            found = memmem(utf8.constData(), std::size_t(utf8.size()), needle.constData(),
                           std::size_t(needle.size()));
        });
        for (std::size_t i = 0; i < std::size(variants); ++i) {
            // Built anew for each run but outside the timed call, so the row leaves out what it
            // costs to prepare the search.
            const TextSearch search(kNeedle, variants[i].options);
            TextSearch::Match match;
            ours[i].time([&] { search.findForward(utf8, 0, &match); });
            // Later runs overwrite this, so the check after the loop judges the last run.
            starts[i] = match.start;
        }
    }
    if (found != utf8.constData() + expected)
        table.addWarning(u"memmem did not find the page's last tag"_qs);
    for (std::size_t i = 0; i < std::size(variants); ++i) {
        const Variant &variant = variants[i];
        if (starts[i] != expected)
            table.addWarning(variant.name + u": the search did not find the page's last tag"_qs);
        const double goal = floor.median() * variant.ratio;
        table.add(
            { variant.name, pageLabel, timing(ours[i]),
              u"<= %1 x floor (%2 ms)"_qs.arg(QString::number(variant.ratio), milliseconds(goal)),
              timing(floor), ratio(ours[i], floor), verdict(ours[i].median() <= goal) });
    }
    table.addNote(u"find next: TextSearch::findForward for \"%1\" over the page's %2 UTF-8 bytes; "
                  "floor: memmem of the same bytes for the same text"_qs.arg(
                      kNeedle, QString::number(utf8.size())));
}
