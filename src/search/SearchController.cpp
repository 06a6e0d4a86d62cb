/*
 * Searches and replaces in the editor's UTF-8 text and answers with a message for the user, empty
 * when there is nothing to say. Each operation builds a TextSearch from the request, takes a view
 * of the text, searches inside BackgroundWork::run, and applies the result to the editor once run
 * has returned. Positions are byte offsets, not character counts. The request is kept in m_last,
 * by replace through its closing call of find, so that again can repeat the search without the
 * dialog.
 */
#include "SearchController.h"

#include "BackgroundWork.h"
#include "BusyCursor.h"
#include "FindDialog.h"
#include "RichTextBox.h"

namespace {

const QString kWrappedToStart = u"末尾まで検索したので先頭から検索しました"_qs;
const QString kWrappedToEnd = u"先頭まで検索したので末尾から検索しました"_qs;
const QString kNotFound = u"見つかりません"_qs;
const QString kTimedOut = u"時間がかかりすぎるため検索を中止しました"_qs;

using Outcome = TextSearch::Outcome;

// In UTF-8 the bytes after a character's first have the form 10xxxxxx: of E3 81 82 (あ), 81 and 82
// match and E3 does not.
bool isContinuationByte(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// The start of the character after, or before, position.
qsizetype nextCharacter(QByteArrayView utf8, qsizetype position)
{
    // Leaves the current first byte, then skips the rest of its character: in "あb" position 0
    // becomes 3.
    ++position;
    while (position < utf8.size() && isContinuationByte(utf8[position]))
        ++position;
    return position;
}

qsizetype previousCharacter(QByteArrayView utf8, qsizetype position)
{
    // Needs a position above 0, which find checks beforehand. In "あb" position 3 passes 2 and 1,
    // both continuation bytes, and stops at 0.
    --position;
    while (position > 0 && isContinuationByte(utf8[position]))
        --position;
    return position;
}

} // namespace

SearchController::SearchController(RichTextBox &editor, QWidget *window)
    : QObject(window)
    , m_editor(editor)
    , m_window(window)
{
}

FindDialog *SearchController::dialog() const
{
    return m_dialog;
}

void SearchController::showFind()
{
    show(false);
}

void SearchController::showReplace()
{
    show(true);
}

void SearchController::show(bool replacing)
{
    // Made at first use and kept when closed, so its texts and options are still there the next
    // time.
    if (!m_dialog)
        m_dialog = new FindDialog(*this, m_editor, m_window);
    m_dialog->open(replacing, m_editor.selectionOrWord());
}

void SearchController::findNext()
{
    again(true);
}

void SearchController::findPrevious()
{
    again(false);
}

void SearchController::again(bool forward)
{
    // With no search to repeat, either direction opens the dialog instead.
    if (!m_last) {
        showFind();
        return;
    }
    const QString said = find(*m_last, forward);
    if (m_dialog)
        m_dialog->say(said);
}

std::optional<QString> SearchController::patternError(const SearchRequest &request)
{
    const std::optional<int> column = TextSearch(request.pattern, request.options).errorColumn();
    if (!column)
        return std::nullopt;
    return u"正規表現が正しくありません (%1 文字目)"_qs.arg(*column);
}

QString SearchController::find(const SearchRequest &request, bool forward)
{
    // Kept even when the pattern is empty; repeating such a request then does nothing.
    m_last = request;
    if (request.pattern.isEmpty())
        return {};
    const TextSearch search(request.pattern, request.options);
    // A view copies nothing, so the text must not change until run returns; run holds the user's
    // input back for that time.
    const QByteArrayView text = m_editor.utf8();
    const auto [selectionStart, selectionEnd] = m_editor.selectionBytes();
    TextSearch::Match match;
    Outcome outcome = Outcome::NotFound;
    bool wrapped = false;
    // The lambda may write to these locals by reference because run waits for its thread to end.
    BackgroundWork::run([&] {
        const auto look = [&](qsizetype from) {
            return forward ? search.findForward(text, from, &match)
                           : search.findBackward(text, from, &match);
        };
        // Starting at the selection's far edge passes over the match the last search selected: in
        // "ab ab" with 0 to 2 selected, a forward search for "ab" starts at 2 and finds 3 to 5.
        outcome = look(forward ? selectionEnd : selectionStart);
        // An empty match where the caret stands would be found again and again.
        if (outcome == Outcome::Found && match.length == 0 && selectionStart == selectionEnd
            && match.start == selectionStart) {
            // With the caret at 0 in "ab", the expression x* matches emptily at 0, so the search
            // goes on from 1. At the text's edge there is no further character, and NotFound leads
            // on to the wrapped search.
            const bool atBound = forward ? selectionEnd >= text.size() : selectionStart <= 0;
            outcome = atBound ? Outcome::NotFound
                              : look(forward ? nextCharacter(text, selectionEnd)
                                             : previousCharacter(text, selectionStart));
        }
        // The second search covers the whole text, so a sole match that is already selected is
        // found again, with the message about wrapping. A timeout does not start it.
        if (outcome == Outcome::NotFound) {
            wrapped = true;
            outcome = look(forward ? 0 : text.size());
        }
    });
    switch (outcome) {
    case Outcome::TimedOut:
        return kTimedOut;
    case Outcome::NotFound:
        return kNotFound;
    case Outcome::Found:
        break;
    }
    m_editor.selectFound(long(match.start), long(match.start + match.length));
    if (!wrapped)
        return {};
    return forward ? kWrappedToStart : kWrappedToEnd;
}

QString SearchController::replace(const SearchRequest &request)
{
    if (request.pattern.isEmpty())
        return {};
    const TextSearch search(request.pattern, request.options);
    const QByteArrayView text = m_editor.utf8();
    const auto [selectionStart, selectionEnd] = m_editor.selectionBytes();
    TextSearch::Match match;
    Outcome outcome = Outcome::NotFound;
    // The whole text is searched from the selection's start, rather than the selected piece alone,
    // so the surroundings of the match are there for the search to see.
    BackgroundWork::run([&] { outcome = search.findForward(text, selectionStart, &match); });
    if (outcome == Outcome::TimedOut)
        return kTimedOut;
    // Unless the selection is exactly a match nothing is replaced, and the call just moves to the
    // next match.
    if (outcome == Outcome::Found && match.start == selectionStart
        && match.start + match.length == selectionEnd) {
        // Worked out before the edit, while text and match still describe what the editor holds.
        const QByteArray with = search.replacementFor(text, match, request.replacement);
        m_editor.replaceBytes(selectionStart, selectionEnd, with);
        // The caret goes behind the new text so that the next search does not look inside it:
        // replacing "a" at 4 to 5 by "aa" puts it at 6.
        const long after = selectionStart + long(with.size());
        m_editor.selectFound(after, after);
    }
    // find takes a new view and selection, as the ones above are out of date after a replacement.
    return find(request, true);
}

QString SearchController::replaceAll(const SearchRequest &request)
{
    m_last = request;
    if (request.pattern.isEmpty())
        return {};
    const TextSearch search(request.pattern, request.options);
    const QByteArrayView text = m_editor.utf8();
    QList<TextReplacement> replacements;
    Outcome outcome = Outcome::NotFound;
    BackgroundWork::run([&] {
        // A regular expression's replacement can differ from match to match, so it is worked out
        // for each one, still on the worker thread.
        if (request.options.regex) {
            QList<TextSearch::Match> matches;
            outcome = search.findAll(text, &matches);
            if (outcome != Outcome::Found)
                return;
            replacements.reserve(matches.size());
            for (const TextSearch::Match &match : std::as_const(matches))
                replacements.append({ long(match.start), long(match.length),
                                      search.replacementFor(text, match, request.replacement) });
            return;
        }
        // Without groups, one text shared by every replacement.
        QList<std::pair<qsizetype, qsizetype>> ranges;
        outcome = search.findAllRanges(text, &ranges);
        if (outcome != Outcome::Found)
            return;
        const QByteArray literal = request.replacement.toUtf8();
        replacements.reserve(ranges.size());
        for (const auto &[start, length] : std::as_const(ranges))
            replacements.append({ long(start), long(length), literal });
    });
    // Tested before the empty list, which a timeout leaves as well and which would read as no
    // match.
    if (outcome == Outcome::TimedOut)
        return kTimedOut;
    if (replacements.isEmpty())
        return kNotFound;
    {
        // The cursor shown by run is gone by now, and the edit itself happens on the calling
        // thread.
        const BusyCursor busy;
        // The offsets all refer to the text before the first replacement, so the list is handed
        // over whole.
        m_editor.replaceAll(replacements);
    }
    return u"%1 件置換しました"_qs.arg(replacements.size());
}

QString SearchController::markAll(const SearchRequest &request)
{
    m_last = request;
    // Cleared ahead of the check below, so an empty pattern simply removes the marks.
    m_editor.clearFoundMarks();
    if (request.pattern.isEmpty())
        return {};
    const TextSearch search(request.pattern, request.options);
    const QByteArrayView text = m_editor.utf8();
    QList<std::pair<long, long>> ranges;
    Outcome outcome = Outcome::NotFound;
    BackgroundWork::run([&] {
        QList<std::pair<qsizetype, qsizetype>> found;
        outcome = search.findAllRanges(text, &found);
        ranges.reserve(found.size());
        for (const auto &[start, length] : std::as_const(found))
            ranges.append({ long(start), long(length) });
    });
    // Asked first, so a search cut short marks nothing, whatever it had found by then.
    if (outcome == Outcome::TimedOut)
        return kTimedOut;
    if (ranges.isEmpty())
        return kNotFound;
    m_editor.markFound(ranges);
    // The marks themselves are the answer, so no message is given.
    return {};
}
