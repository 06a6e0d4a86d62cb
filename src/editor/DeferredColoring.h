#pragma once

#include "RuleStyles.h"
#include "ScintillaCalls.h"
#include "TagSet.h"

#include <optional>
#include <utility>
#include <vector>

// What a restyle of the whole text by the tag rule has still to do. Scintilla
// stores styles a byte at a time, which on a large text costs more than its
// load, so only what is shown is styled at once: the rest is kept as ranges
// of bytes, moved with every insertion and deletion and cut by every style
// written over them (a pasted format is never overwritten by the rule), and
// styled by the rule when Scintilla is about to show it or when code reads
// its styles. Scintilla's "styled up to" mark is kept at the first range, so
// that it asks (SCN_STYLENEEDED) whenever it shows text beyond it.
class DeferredColoring
{
public:
    explicit DeferredColoring(const QsciScintillaBase &editor);
    DeferredColoring(const DeferredColoring &) = delete;
    DeferredColoring &operator=(const DeferredColoring &) = delete;

    // The whole text is to take the rule of tags in textStyle and tagStyle,
    // each the text or the tag style.
    void deferAll(const TagSet &tags, int textStyle, int tagStyle);
    // The text was replaced: nothing is left to do.
    void clear();

    // Styles what is left of bytes [start, end), with the rest of their
    // lines: a piece cut at a line's start never joins the one before on screen.
    void ensureStyled(long start, long end);
    // Scintilla is about to show the view up to position.
    void styleNeeded(long position);

    bool isPending(long position) const;
    // The parts of [start, end) still to be styled, in order.
    std::vector<std::pair<long, long>> pendingWithin(long start, long end) const;

    // Text went in or out.
    void inserted(long position, long length);
    void deleted(long position, long length);
    // Styles were written over [start, end): they stay.
    void styled(long start, long end);

private:
    struct Range
    {
        long start;
        long end;
    };
    using Ranges = std::vector<Range>;

    Ranges::iterator firstEndingAfter(long position);
    Ranges::const_iterator firstEndingAfter(long position) const;
    void styleChunk(long start, long end, int before, int after);
    long nextLineStart(long position) const;
    void keepMark() const;

    ScintillaCalls m_sci;
    // Ascending, none empty, none touching the next.
    Ranges m_ranges;
    // The rule the ranges take; the rule refers to the tags.
    std::optional<TagSet> m_tags;
    std::optional<RuleStyles> m_rule;
};
