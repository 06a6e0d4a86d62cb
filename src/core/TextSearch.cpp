/*
 * Finds a pattern in UTF-8 text forwards, backwards or everywhere, as a literal or as a PCRE2
 * regular expression, and builds the replacement for a match. The constructor prepares one of
 * three ways to search: a plain byte search, a comparison of folded characters behind a quick
 * filter on the first bytes, or a compiled expression. Literal hits and regex matches pass the
 * same whole-word test before they count. With widths folded, an expression runs over a folded
 * copy of the text and its offsets are mapped back, so results are byte offsets into the caller's
 * text.
 */
#include "TextSearch.h"

#include "CodePoint.h"

#include <QChar>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

// Must stand before the include: it makes the unsuffixed PCRE2 names mean the 8-bit library, whose
// code units are the bytes of UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// More prefixes than this cost more to compare than the lead bytes alone.
constexpr std::size_t kMaxPrefixes = 8;
// Backtracking steps one match may take, and the time a whole search may take, before it stops.
constexpr uint32_t kMatchLimit = 20'000'000;
constexpr int kTimeLimitMs = 1000;
// 4 MiB. A match that needs more stack ends with PCRE2_ERROR_JIT_STACKLIMIT, which is reported as
// TimedOut.
constexpr PCRE2_SIZE kJitStackMax = 4 << 20;
// Where a backward regular expression search starts looking, first, before its end.
constexpr qsizetype kFirstWindow = 4096;

QByteArray utf8Of(char32_t ch)
{
    // Four bytes hold the longest UTF-8 form of a character.
    uchar bytes[4];
    const uchar *end = putUtf8(bytes, ch);
    return QByteArray(reinterpret_cast<const char *>(bytes), end - bytes);
}

// Every character that the fold changes, with what it becomes, made once per kind of fold.
const std::vector<std::pair<char32_t, char32_t>> &changedBy(const SearchFold &fold)
{
    static std::vector<std::pair<char32_t, char32_t>> tables[4];
    static bool made[4] = {};
    // Gives 0 to 3, one table for each pair of settings: width alone is 2, both together 3.
    const int kind = int(fold.widthInsensitive()) * 2 + int(fold.caseInsensitive());
    if (!made[kind]) {
        for (char32_t ch = 0; ch < 0x1F000; ++ch) {
            // Surrogates are not characters and have no UTF-8 form.
            if (ch >= 0xD800 && ch < 0xE000)
                continue;
            if (const char32_t folded = fold.fold(ch); folded != ch)
                tables[kind].emplace_back(ch, folded);
        }
        made[kind] = true;
    }
    return tables[kind];
}

// The byte sequences of the text that fold to folded: itself, every
// character that folds to it, a half-width kana with its voiced mark.
QList<QByteArray> originalsOf(char32_t folded, const SearchFold &fold)
{
    // With case and width folded, "a" has four spellings: a, A, ａ and Ａ. The folded form comes
    // first, so a list of size 1 means that no other spelling is known.
    QList<QByteArray> originals { utf8Of(folded) };
    for (const auto &[original, result] : changedBy(fold)) {
        if (result == folded)
            originals.append(utf8Of(original));
    }
    // The table holds single characters, so spellings of two are added here. Compositions lie in
    // the katakana block, which lets other characters skip the loops. For ガ this adds ｶﾞ, six
    // bytes.
    if (fold.widthInsensitive() && folded >= 0x30A0 && folded <= 0x30FF) {
        for (char32_t kana = 0xFF66; kana <= 0xFF9D; ++kana) {
            for (const char32_t mark : { char32_t(0xFF9E), char32_t(0xFF9F) }) {
                if (fold.composed(kana, mark) == folded)
                    originals.append(utf8Of(kana) + utf8Of(mark));
            }
        }
    }
    return originals;
}

// Needs at to be above 0. It steps back over continuation bytes, at most to at - 4, so a long run
// of stray continuation bytes cannot draw it far back.
qsizetype characterStartBefore(const uchar *text, qsizetype at)
{
    qsizetype start = at - 1;
    while (start > 0 && at - start < 4 && (text[start] & 0xC0) == 0x80)
        --start;
    return start;
}

// 0 for no word character; otherwise one kind of word: ASCII and other
// letters and digits, hiragana, katakana, kanji, full-width letters and digits.
int wordKind(char32_t ch)
{
    // Kind 1 is shared with the letters of other scripts in the last line, so "é" beside "a" is
    // inside one word.
    if (ch < 0x80)
        return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z')
                || (ch >= u'a' && ch <= u'z') || ch == u'_'
            ? 1
            : 0;
    if ((ch >= 0x3041 && ch <= 0x3096) || (ch >= 0x309D && ch <= 0x309F))
        return 2;
    if ((ch >= 0x30A1 && ch <= 0x30FA) || (ch >= 0x30FC && ch <= 0x30FF)
        || (ch >= 0x31F0 && ch <= 0x31FF) || (ch >= 0xFF66 && ch <= 0xFF9F))
        return 3;
    if ((ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF)
        || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0x20000 && ch <= 0x3FFFF) || ch == 0x3005
        || ch == 0x3007)
        return 4;
    if ((ch >= 0xFF10 && ch <= 0xFF19) || (ch >= 0xFF21 && ch <= 0xFF3A)
        || (ch >= 0xFF41 && ch <= 0xFF5A))
        return 5;
    // The limit keeps out the values that decode gives for invalid bytes, which are no word
    // characters.
    return ch <= 0x10FFFF && QChar::isLetterOrNumber(ch) ? 1 : 0;
}

// The text a regular expression runs over: the editor's bytes as they are,
// or folded in width, with the places where folding changed a length.
class Subject
{
public:
    // Keeps a view of the original, so the caller's bytes must outlive the object. Without width
    // folding there is no copy and no unit, and both mappings return their argument.
    Subject(QByteArrayView original, bool widthFolded)
        : m_original(original)
    {
        if (!widthFolded)
            return;
        const SearchFold fold(true, false);
        const auto *text = reinterpret_cast<const uchar *>(original.data());
        const qsizetype size = original.size();
        // Folding in width never makes a character longer.
        m_folded.resize(size);
        auto *out = reinterpret_cast<uchar *>(m_folded.data());
        qsizetype written = 0;
        for (qsizetype at = 0; at < size;) {
            if (text[at] < 0x80) {
                out[written++] = text[at++];
                continue;
            }
            qsizetype end;
            const char32_t folded = fold.unitAt(text, size, at, &end);
            const qsizetype before = written;
            // Values above 0x10FFFF stand for a byte that starts no valid character. They have no
            // UTF-8 form, so the byte itself is copied.
            if (folded > 0x10FFFF) {
                out[written++] = text[at]; // a stray byte stays as it is
                end = at + 1;
            } else {
                written = putUtf8(out + written, folded) - out;
            }
            // Between recorded units the two texts run in step, so only a change of length needs
            // an entry. For "ＡB" there is one: Ａ shrinks from three bytes to one, and B moves from
            // offset 3 to 1. Units are added from left to right, so they are sorted by both
            // offsets, as the binary searches below need.
            if (written - before != end - at)
                m_units.push_back({ before, at, written - before, end - at });
            at = end;
        }
        m_folded.resize(written);
        m_isFolded = true;
    }

    QByteArrayView original() const { return m_original; }
    QByteArrayView bytes() const { return m_isFolded ? QByteArrayView(m_folded) : m_original; }

    // An offset inside a folded character goes to its end with roundUp, else to its start.
    qsizetype toSearched(qsizetype original, bool roundUp) const
    {
        // Finds the last unit that starts at or before the offset. In "ＡB", offset 2 lies inside Ａ
        // and gives 1 with roundUp, else 0. Offset 4 lies past the unit and gives 0 + 1 + (4 - 0 -
        // 3) = 2.
        const auto unit
            = std::upper_bound(m_units.begin(), m_units.end(), original,
                               [](qsizetype value, const Unit &u) { return value < u.original; });
        if (unit == m_units.begin())
            return original;
        const Unit &u = *std::prev(unit);
        if (original == u.original)
            return u.searched;
        if (original < u.original + u.originalLength)
            return roundUp ? u.searched + u.searchedLength : u.searched;
        return u.searched + u.searchedLength + (original - u.original - u.originalLength);
    }

    // Takes an offset on a character boundary. In "ＡB", searched offset 1 is past the unit for Ａ
    // and gives 0 + 3 + (1 - 0 - 1) = 3, the start of B.
    qsizetype toOriginal(qsizetype searched) const
    {
        const auto unit
            = std::upper_bound(m_units.begin(), m_units.end(), searched,
                               [](qsizetype value, const Unit &u) { return value < u.searched; });
        if (unit == m_units.begin())
            return searched;
        const Unit &u = *std::prev(unit);
        if (searched == u.searched)
            return u.original;
        return u.original + u.originalLength + (searched - u.searched - u.searchedLength);
    }

private:
    // One character, or kana with its mark, whose length in bytes folding changed.
    struct Unit
    {
        qsizetype searched;
        qsizetype original;
        qsizetype searchedLength;
        qsizetype originalLength;
    };
    QByteArrayView m_original;
    QByteArray m_folded;
    std::vector<Unit> m_units;
    bool m_isFolded = false;
};

// Owns the block that PCRE2 writes match offsets into, sized for the groups of the given
// expression. One search reuses it from match to match, and each match overwrites the offsets of
// the one before. Copying is off because two owners would free it twice.
class MatchData
{
public:
    explicit MatchData(const pcre2_code *code)
        : m_data(pcre2_match_data_create_from_pattern(code, nullptr))
    {
    }
    ~MatchData() { pcre2_match_data_free(m_data); }
    MatchData(const MatchData &) = delete;
    MatchData &operator=(const MatchData &) = delete;

    pcre2_match_data *get() const { return m_data; }

private:
    pcre2_match_data *m_data;
};

} // namespace

// Owns the compiled expression with its match context and JIT stack. PCRE2's free functions accept
// null, so an object whose compilation failed can be destroyed as it is.
struct TextSearch::Regex
{
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *jitStack = nullptr;

    Regex() = default;
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;
    ~Regex()
    {
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(jitStack);
        pcre2_code_free(code);
    }

    // The next match in subject from byte at, in subject's bytes; whole-word
    // matches only where the search asks for them.
    Outcome next(const TextSearch &search, const Subject &subject, qsizetype at,
                 bool notEmptyAtStart, const MatchData &data, Match *match,
                 qsizetype *searchedEnd) const;
};

// Runs PCRE2 from at and maps the offsets back, going on until a match passes the whole-word test
// or none is left. The match and searchedEnd are written only for Found.
TextSearch::Outcome TextSearch::Regex::next(const TextSearch &search, const Subject &subject,
                                            qsizetype at, bool notEmptyAtStart,
                                            const MatchData &data, Match *match,
                                            qsizetype *searchedEnd) const
{
    const QByteArrayView bytes = subject.bytes();
    const auto *text = reinterpret_cast<PCRE2_SPTR>(bytes.data());
    uint32_t flags = notEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0;
    while (at <= bytes.size()) {
        // The whole text is passed with a start offset, not a slice, so lookbehind, \b and ^ still
        // see what stands before at.
        const int rc = pcre2_match(code, text, PCRE2_SIZE(bytes.size()), PCRE2_SIZE(at), flags,
                                   data.get(), context);
        // Reaching a limit says nothing about whether there is a match, so it is kept apart from
        // NotFound.
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT
            || rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT)
            return Outcome::TimedOut;
        // Takes in PCRE2_ERROR_NOMATCH and the remaining errors alike.
        if (rc < 0)
            return Outcome::NotFound;
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
        const auto start = qsizetype(ovector[0]);
        const auto end = qsizetype(ovector[1]);
        const qsizetype originalStart = subject.toOriginal(start);
        const qsizetype originalEnd = subject.toOriginal(end);
        if (search.acceptable(subject.original(), originalStart, originalEnd)) {
            match->start = originalStart;
            match->length = originalEnd - originalStart;
            match->groups.clear();
            // Counts the groups of the expression plus the whole match, not just those that took
            // part, so a group's number is its index in the list.
            const auto pairs = int(pcre2_get_ovector_count(data.get()));
            for (int group = 0; group < pairs; ++group) {
                // A group that took no part gets start -1, which replacementFor tests for. An
                // empty group has a real start and length 0.
                if (ovector[2 * group] == PCRE2_UNSET) {
                    match->groups.append({ -1, 0 });
                } else {
                    const qsizetype groupStart = subject.toOriginal(qsizetype(ovector[2 * group]));
                    match->groups.append(
                        { groupStart,
                          subject.toOriginal(qsizetype(ovector[2 * group + 1])) - groupStart });
                }
            }
            *searchedEnd = end;
            return Outcome::Found;
        }
        // Not a whole word: try again one character further on.
        at = start + 1;
        while (at < bytes.size() && (uchar(bytes[at]) & 0xC0) == 0x80)
            ++at;
        // The ban on an empty match concerned the first position alone, and the search has moved
        // past it.
        flags = 0;
    }
    return Outcome::NotFound;
}

namespace {

// The pattern with its literal characters folded in width as the text is
// (a full-width character that becomes ASCII punctuation is escaped, so that
// ＊ stays a literal star), and for each byte the pattern's character it came from.
QByteArray widthFoldedPattern(const QString &pattern, const SearchFold &fold,
                              std::vector<int> *characterOfByte)
{
    // Goes through the pattern once and remembers whether the character before was an unescaped
    // backslash. What follows such a backslash is copied unfolded.
    QByteArray folded;
    bool escaped = false;
    int character = 0;
    for (qsizetype i = 0; i < pattern.size(); ++character) {
        const Character ch = Character::at(pattern, i);
        i += ch.units;
        char32_t out = ch.value;
        bool tookMark = false;
        if (escaped) {
            escaped = false;
        } else if (ch.value == u'\\') {
            escaped = true;
        } else {
            out = fold.fold(ch.value);
            // The marks take one UTF-16 unit, so looking at the next unit is enough.
            if (i < pattern.size()) {
                if (const char32_t voiced = fold.composed(ch.value, pattern[i].unicode())) {
                    out = voiced;
                    ++i;
                    tookMark = true;
                }
            }
            // Letters and digits get no backslash, since it would give them a meaning: ｄ must
            // become d, not \d. For ＊ the backslash and the star both point to the same character
            // of the pattern.
            if (out != ch.value && out < 0x80 && !QChar::isLetterOrNumber(out) && out != u' ') {
                folded.append('\\');
                characterOfByte->push_back(character);
            }
        }
        const QByteArray bytes = utf8Of(out);
        folded.append(bytes);
        characterOfByte->insert(characterOfByte->end(), bytes.size(), character);
        // Keeps error columns in step with the pattern as typed: in "ｶﾞ(" the kana is character 0,
        // its mark 1 and the parenthesis 2.
        if (tookMark)
            ++character; // the mark was a character of the pattern of its own
    }
    return folded;
}

} // namespace

// The fold member serves literal patterns. An expression leaves case to PCRE2 and folds width in
// the pattern and in the text.
TextSearch::TextSearch(const QString &pattern, SearchOptions options)
    : m_pattern(pattern)
    , m_options(options)
    , m_fold(options.widthInsensitive, !options.matchCase)
{
    if (m_options.regex)
        compileRegex();
    else
        prepareFolded();
}

// Decides how a literal is searched for. While m_folded stays empty, the bytes of m_literal are
// looked for as they are. Otherwise m_folded holds the characters to compare, and m_leads and
// m_prefixes tell quickly where a match may start.
void TextSearch::prepareFolded()
{
    m_literal = m_pattern.toUtf8();
    if (!m_fold.foldsAnything() || m_literal.isEmpty())
        return;
    const auto *bytes = reinterpret_cast<const uchar *>(m_literal.constData());
    // The pattern goes through the same unitAt as the text, so a half-width kana and its mark
    // become one entry here too.
    for (qsizetype at = 0, end; at < m_literal.size(); at = end)
        m_folded.push_back(m_fold.unitAt(bytes, m_literal.size(), at, &end));

    const bool caseless = !m_options.matchCase;
    // A pattern whose characters no other character folds to is found as it stands.
    if (std::all_of(m_folded.begin(), m_folded.end(),
                    [&](char32_t ch) { return originalsOf(ch, m_fold).size() == 1; })) {
        m_folded.clear();
        return;
    }
    std::vector<QList<QByteArray>> originals;
    // Three characters are enough, because each gives at least one byte and a prefix holds three.
    for (std::size_t i = 0; i < std::min<std::size_t>(3, m_folded.size()); ++i)
        originals.push_back(originalsOf(m_folded[i], m_fold));
    for (const QByteArray &original : originals[0])
        m_leads[uchar(original[0])] = true;
    // The first three bytes of every way the text may spell the pattern's start.
    std::vector<QByteArray> starts;
    // Builds the combinations of spellings, one character deeper per call, and stops at three
    // bytes or at the end of the pattern. A pattern such as "ab" therefore gives prefixes of two
    // bytes.
    const std::function<void(const QByteArray &, std::size_t)> extend
        = [&](const QByteArray &start, std::size_t next) {
              if (start.size() >= 3 || next == originals.size()) {
                  starts.push_back(start.left(3));
                  return;
              }
              for (const QByteArray &original : originals[next])
                  extend(start + original, next + 1);
          };
    extend({}, 0);
    for (const QByteArray &start : starts) {
        Prefix prefix;
        prefix.length = int(start.size());
        for (int i = 0; i < prefix.length; ++i) {
            const auto byte = uchar(start[i]);
            const bool letter = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
            // Setting bit 0x20 makes an ASCII capital small, so one prefix covers both cases. For
            // "cat" without case, the eight spellings become a single prefix, 63 61 74 with mask
            // 20 in each place. Bytes of longer characters get mask 0 and are compared exactly.
            prefix.mask[i] = caseless && letter ? 0x20 : 0;
            prefix.value[i] = byte | prefix.mask[i];
        }
        const bool known = std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const Prefix &p) {
            return p.length == prefix.length && p.value == prefix.value && p.mask == prefix.mask;
        });
        if (!known)
            m_prefixes.push_back(prefix);
    }
    // Without prefixes, prefixAt falls back on the lead bytes and nextFolded skips its vector
    // loop.
    if (m_prefixes.size() > kMaxPrefixes)
        m_prefixes.clear();
}

// Compiles the expression and sets its limits. On failure it leaves m_regex null, which the
// searches answer with NotFound, and sets the error column.
void TextSearch::compileRegex()
{
    // For each byte of the compiled pattern, the index of the character it came from. PCRE2
    // reports errors by byte, while the column counts characters.
    std::vector<int> characterOfByte;
    QByteArray pattern;
    if (m_options.widthInsensitive) {
        pattern = widthFoldedPattern(m_pattern, SearchFold(true, false), &characterOfByte);
    } else {
        pattern = m_pattern.toUtf8();
        int character = 0;
        for (const char byte : std::as_const(pattern)) {
            // A byte that does not continue a character starts the next one, except at the very
            // start: "aé(" gives 0, 1, 1, 2.
            if ((uchar(byte) & 0xC0) != 0x80 && !characterOfByte.empty())
                ++character;
            characterOfByte.push_back(character);
        }
    }
    if (pattern.isEmpty())
        return;
    auto regex = std::make_shared<Regex>();
    pcre2_compile_context *compileContext = pcre2_compile_context_create(nullptr);
    // Lines end at CR, LF or CRLF, which decides where ^ and $ match and where a dot stops.
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANYCRLF);
    // UCP makes \w, \d and \b follow Unicode, and MULTILINE lets ^ and $ match at each line.
    // MATCH_INVALID_UTF lets a text with broken bytes be searched instead of refused with an
    // error.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE | PCRE2_MATCH_INVALID_UTF;
    if (!m_options.matchCase)
        options |= PCRE2_CASELESS;
    int error;
    PCRE2_SIZE errorOffset;
    regex->code
        = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()),
                        PCRE2_SIZE(pattern.size()), options, &error, &errorOffset, compileContext);
    pcre2_compile_context_free(compileContext);
    if (!regex->code) {
        const int characters = int(m_pattern.toUcs4().size());
        // Columns count from 1. An error at the very end of the pattern has no byte of its own:
        // "a(" fails at offset 2 and gives column 2, the number of characters.
        const int at
            = errorOffset < characterOfByte.size() ? characterOfByte[errorOffset] + 1 : characters;
        m_errorColumn = std::clamp(at, 1, std::max(characters, 1));
        return;
    }
    // The result may be ignored: without JIT code, pcre2_match runs the interpreter.
    pcre2_jit_compile(regex->code, PCRE2_JIT_COMPLETE);
    regex->context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(regex->context, kMatchLimit);
    regex->jitStack = pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr);
    // With a null callback PCRE2 uses the given stack for each JIT match in this context. One
    // stack must not serve two matches at the same time, so searches that share this object must
    // not run at once in several threads.
    pcre2_jit_stack_assign(regex->context, nullptr, regex->jitStack);
    // Handed over last, so a non-null m_regex has its code and limits in place.
    m_regex = std::move(regex);
}

// A match is a whole word when neither edge lies between two characters of the same word kind.
// "cat" fails in "cats", as t and s are both kind 1, while 東京 passes in 東京タワー, where kanji meets
// katakana. An edge on a character that is no word character passes. An empty match has no edge
// characters and passes too.
bool TextSearch::acceptable(QByteArrayView utf8, qsizetype start, qsizetype end) const
{
    if (!m_options.wholeWord || start == end)
        return true;
    const auto *text = reinterpret_cast<const uchar *>(utf8.data());
    const qsizetype size = utf8.size();
    int length;
    const int first = wordKind(SearchFold::decode(text, size, start, &length));
    if (first && start > 0
        && wordKind(SearchFold::decode(text, size, characterStartBefore(text, start), &length))
            == first)
        return false;
    const int last
        = wordKind(SearchFold::decode(text, size, characterStartBefore(text, end), &length));
    return !last || end >= size || wordKind(SearchFold::decode(text, size, end, &length)) != last;
}

// A quick test that may say yes where there is no match, so foldedMatchAt has to confirm it. Needs
// at to be below size.
bool TextSearch::prefixAt(const uchar *text, qsizetype size, qsizetype at) const
{
    if (m_prefixes.empty())
        return m_leads[text[at]];
    return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const Prefix &prefix) {
        if (size - at < prefix.length)
            return false;
        for (int i = 0; i < prefix.length; ++i) {
            if ((text[at + i] | prefix.mask[i]) != prefix.value[i])
                return false;
        }
        return true;
    });
}

// Compares the folded pattern with the text unit by unit. The end is written only on a match, and
// it can lie further on than the pattern is long: ガ found as ｶﾞ covers six bytes.
bool TextSearch::foldedMatchAt(const uchar *text, qsizetype size, qsizetype at,
                               qsizetype *end) const
{
    int length;
    // A voiced mark that the half-width kana before it takes in starts nothing.
    if (at > 0 && text[at] == 0xEF
        && m_fold.isVoicedMark(SearchFold::decode(text, size, at, &length))) {
        const qsizetype before = characterStartBefore(text, at);
        if (m_fold.composed(SearchFold::decode(text, size, before, &length),
                            SearchFold::decode(text, size, at, &length)))
            return false;
    }
    const bool caseless = !m_options.matchCase;
    qsizetype next = at;
    for (const char32_t ch : m_folded) {
        if (next >= size)
            return false;
        // ASCII, the most of a page, compared here without a call.
        if (const uchar byte = text[next]; byte < 0x80) {
            if (char32_t(caseless && byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte) != ch)
                return false;
            ++next;
        } else if (m_fold.unitAt(text, size, next, &next) != ch) {
            return false;
        }
    }
    *end = next;
    return true;
}

// Looks for places where a prefix fits, sixteen starts at a time where SSE2 and prefixes are at
// hand, and checks them with foldedMatchAt in ascending order. Returns the first match, or -1.
qsizetype TextSearch::nextFolded(const uchar *text, qsizetype size, qsizetype from,
                                 qsizetype *end) const
{
    qsizetype at = from;
#ifdef __SSE2__
    if (!m_prefixes.empty()) {
        struct Vectors
        {
            __m128i value[3];
            __m128i mask[3];
            int length;
        };
        Vectors prefixes[kMaxPrefixes];
        const auto count = m_prefixes.size();
        for (std::size_t p = 0; p < count; ++p) {
            prefixes[p].length = m_prefixes[p].length;
            for (int i = 0; i < m_prefixes[p].length; ++i) {
                prefixes[p].value[i] = _mm_set1_epi8(char(m_prefixes[p].value[i]));
                prefixes[p].mask[i] = _mm_set1_epi8(char(m_prefixes[p].mask[i]));
            }
        }
        // The third load reads up to byte at + 17, so eighteen bytes must be left.
        for (; at + 18 <= size; at += 16) {
            __m128i bytes[3];
            // Load i is shifted by i bytes, so lane j of the three loads holds bytes j, j + 1 and
            // j + 2. Joining the comparisons with AND tests a whole prefix at sixteen starts at
            // once.
            for (int i = 0; i < 3; ++i)
                bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at + i));
            __m128i hits = _mm_setzero_si128();
            for (std::size_t p = 0; p < count; ++p) {
                __m128i hit = _mm_set1_epi8(-1);
                for (int i = 0; i < prefixes[p].length; ++i)
                    hit = _mm_and_si128(hit,
                                        _mm_cmpeq_epi8(_mm_or_si128(bytes[i], prefixes[p].mask[i]),
                                                       prefixes[p].value[i]));
                hits = _mm_or_si128(hits, hit);
            }
            // The lowest set bit is the earliest start, and bits & (bits - 1) clears it for the
            // next round.
            for (auto bits = unsigned(_mm_movemask_epi8(hits)); bits; bits &= bits - 1) {
                const qsizetype candidate = at + __builtin_ctz(bits);
                if (foldedMatchAt(text, size, candidate, end))
                    return candidate;
            }
        }
    }
#endif
    // Handles what the vector loop leaves, at most 17 bytes, or the whole range when that loop did
    // not run.
    for (; at < size; ++at) {
        if (prefixAt(text, size, at) && foldedMatchAt(text, size, at, end))
            return at;
    }
    return -1;
}

// The one place that picks between folded and plain search going forward. The pattern must not be
// empty, as memmem finds an empty one everywhere; the public searches check that first.
qsizetype TextSearch::nextLiteral(const uchar *text, qsizetype size, qsizetype from,
                                  qsizetype *end) const
{
    if (!m_folded.empty())
        return nextFolded(text, size, from, end);
    const void *found = memmem(text + from, std::size_t(size - from), m_literal.constData(),
                               std::size_t(m_literal.size()));
    if (!found)
        return -1;
    const qsizetype start = static_cast<const uchar *>(found) - text;
    *end = start + m_literal.size();
    return start;
}

// The end belongs to the returned start and means nothing when the result is -1.
qsizetype TextSearch::nextAcceptable(QByteArrayView utf8, qsizetype from, qsizetype *end) const
{
    const auto *text = reinterpret_cast<const uchar *>(utf8.data());
    for (qsizetype at = from; at < utf8.size();) {
        const qsizetype start = nextLiteral(text, utf8.size(), at, end);
        if (start < 0)
            break;
        if (acceptable(utf8, start, *end))
            return start;
        // Goes on one byte after the refused start, not after its end, so an overlapping
        // occurrence is still tried.
        at = start + 1;
    }
    return -1;
}

TextSearch::Outcome TextSearch::literalForward(QByteArrayView utf8, qsizetype from,
                                               Match *match) const
{
    qsizetype end = 0;
    const qsizetype start = nextAcceptable(utf8, from, &end);
    if (start < 0)
        return Outcome::NotFound;
    *match = { start, end - start, { { start, end - start } } };
    return Outcome::Found;
}

// Finds the last match that ends at or before from. The plain search uses rfind on the text up to
// a limit, and the folded one tries each byte going down.
TextSearch::Outcome TextSearch::literalBackward(QByteArrayView utf8, qsizetype from,
                                                Match *match) const
{
    const auto *text = reinterpret_cast<const uchar *>(utf8.data());
    if (m_folded.empty()) {
        const std::string_view needle(m_literal.constData(), std::size_t(m_literal.size()));
        for (qsizetype limit = from; limit >= m_literal.size();) {
            const std::size_t found
                = std::string_view(utf8.data(), std::size_t(limit)).rfind(needle);
            if (found == std::string_view::npos)
                break;
            const auto start = qsizetype(found);
            if (acceptable(utf8, start, start + m_literal.size())) {
                *match = { start, m_literal.size(), { { start, m_literal.size() } } };
                return Outcome::Found;
            }
            // The next match must end before the refused one does, and may overlap it. After a
            // refusal of three bytes at 10 the limit is 12, so the next start is 9 at most.
            limit = start + m_literal.size() - 1;
        }
        return Outcome::NotFound;
    }
    for (qsizetype at = from - 1, end; at >= 0; --at) {
        // The full size is passed and the end compared afterwards. Cutting the text at from could
        // part a kana from its mark and make ｶ match as カ. The lead bytes also pass over the
        // middle of characters.
        if (m_leads[text[at]] && foldedMatchAt(text, utf8.size(), at, &end) && end <= from
            && acceptable(utf8, at, end)) {
            *match = { at, end - at, { { at, end - at } } };
            return Outcome::Found;
        }
    }
    return Outcome::NotFound;
}

// A start outside the text is moved to the nearest end of it. A start inside a folded character is
// rounded up, so the match does not begin before from.
TextSearch::Outcome TextSearch::findForward(QByteArrayView utf8, qsizetype from, Match *match) const
{
    from = std::clamp<qsizetype>(from, 0, utf8.size());
    if (!m_options.regex)
        return m_literal.isEmpty() ? Outcome::NotFound : literalForward(utf8, from, match);
    if (!m_regex)
        return Outcome::NotFound;
    const Subject subject(utf8, m_options.widthInsensitive);
    const MatchData data(m_regex->code);
    qsizetype end;
    return m_regex->next(*this, subject, subject.toSearched(from, true), false, data, match, &end);
}

// PCRE2 searches only forward, so the matches in a window before the limit are run through in
// order and the last one that ends in time is kept.
TextSearch::Outcome TextSearch::findBackward(QByteArrayView utf8, qsizetype from,
                                             Match *match) const
{
    from = std::clamp<qsizetype>(from, 0, utf8.size());
    if (!m_options.regex)
        return m_literal.isEmpty() ? Outcome::NotFound : literalBackward(utf8, from, match);
    if (!m_regex)
        return Outcome::NotFound;
    const Subject subject(utf8, m_options.widthInsensitive);
    const QByteArrayView bytes = subject.bytes();
    const MatchData data(m_regex->code);
    // Rounded down, so that a match does not reach past from.
    const qsizetype limit = subject.toSearched(from, false);
    const QDeadlineTimer deadline(kTimeLimitMs);
    // Matches are looked for in a window before the limit that grows until one is there.
    for (qsizetype window = kFirstWindow;; window *= 4) {
        qsizetype at = std::max<qsizetype>(0, limit - window);
        // Moves back to the start of a character, since PCRE2 must not start in the middle of one.
        while (at > 0 && (uchar(bytes[at]) & 0xC0) == 0x80)
            --at;
        const qsizetype windowStart = at;
        bool found = false;
        Match candidate;
        for (bool notEmpty = false;;) {
            qsizetype end;
            const Outcome outcome
                = m_regex->next(*this, subject, at, notEmpty, data, &candidate, &end);
            if (outcome == Outcome::TimedOut)
                return outcome;
            // A match beyond the limit ends this window, and the last candidate kept is the
            // answer.
            if (outcome == Outcome::NotFound || end > limit)
                break;
            *match = candidate;
            found = true;
            // After an empty match the next search starts at the same place, so without this flag
            // it would find the same match forever.
            notEmpty = candidate.length == 0;
            at = end;
            // On this path match may already hold a candidate, though the outcome is TimedOut.
            if (deadline.hasExpired())
                return Outcome::TimedOut;
        }
        if (found)
            return Outcome::Found;
        // The window reached the start of the text, so there is nothing left to widen.
        if (windowStart == 0)
            return Outcome::NotFound;
        if (deadline.hasExpired())
            return Outcome::TimedOut;
    }
}

// Collects matches from left to right, each search starting where the last match ended, so they do
// not overlap. On TimedOut the list keeps the matches found until then.
TextSearch::Outcome TextSearch::findAll(QByteArrayView utf8, QList<Match> *matches) const
{
    matches->clear();
    const QDeadlineTimer deadline(kTimeLimitMs);
    Match match;
    if (!m_options.regex) {
        if (m_literal.isEmpty())
            return Outcome::NotFound;
        for (qsizetype at = 0; literalForward(utf8, at, &match) == Outcome::Found;) {
            matches->append(match);
            // The pattern is not empty here, so each round moves forward.
            at = match.start + match.length;
        }
        return matches->isEmpty() ? Outcome::NotFound : Outcome::Found;
    }
    if (!m_regex)
        return Outcome::NotFound;
    const Subject subject(utf8, m_options.widthInsensitive);
    const MatchData data(m_regex->code);
    bool notEmpty = false;
    // Here at and end count bytes of the searched text, which may be the folded copy, while the
    // match holds offsets in the original.
    for (qsizetype at = 0, end;; at = end) {
        const Outcome outcome = m_regex->next(*this, subject, at, notEmpty, data, &match, &end);
        if (outcome == Outcome::TimedOut)
            return outcome;
        if (outcome == Outcome::NotFound)
            break;
        matches->append(match);
        // At an empty match the start stays in place, and the flag makes PCRE2 look for something
        // longer there or move on. On "b", "a*" gives empty matches at 0 and 1 and then stops.
        notEmpty = match.length == 0;
        if (deadline.hasExpired())
            return Outcome::TimedOut;
    }
    return matches->isEmpty() ? Outcome::NotFound : Outcome::Found;
}

// The same places as findAll, without groups. The literal path goes straight to nextAcceptable and
// so builds no group list for each hit. For an expression the ranges found before a TimedOut are
// kept.
TextSearch::Outcome TextSearch::findAllRanges(QByteArrayView utf8,
                                              QList<std::pair<qsizetype, qsizetype>> *ranges) const
{
    ranges->clear();
    if (m_options.regex) {
        QList<Match> matches;
        const Outcome outcome = findAll(utf8, &matches);
        ranges->reserve(matches.size());
        for (const Match &match : std::as_const(matches))
            ranges->append({ match.start, match.length });
        return outcome;
    }
    if (m_literal.isEmpty())
        return Outcome::NotFound;
    qsizetype end = 0;
    for (qsizetype start = nextAcceptable(utf8, 0, &end); start >= 0;
         start = nextAcceptable(utf8, end, &end))
        ranges->append({ start, end - start });
    return ranges->isEmpty() ? Outcome::NotFound : Outcome::Found;
}

// Must be given the text in which the match was found, since the groups are offsets into it. For a
// literal search "$" has no special meaning.
QByteArray TextSearch::replacementFor(QByteArrayView utf8, const Match &match,
                                      const QString &replace) const
{
    const QByteArray text = replace.toUtf8();
    if (!m_options.regex)
        return text;
    QByteArray result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The zero after the last byte lets a "$" at the very end be copied as it stands.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] != '$' || !(next == '$' || (next >= '0' && next <= '9'))) {
            result.append(text[i]);
            continue;
        }
        ++i;
        // "$$1" gives the text "$1": the pair becomes one "$", and the loop goes on at the 1.
        if (next == '$') {
            result.append('$');
            continue;
        }
        // One digit is read, so "$12" is group 1 followed by a 2, and "$0" is the whole match. A
        // group that does not exist or took no part adds nothing.
        const int group = next - '0';
        if (group < match.groups.size() && match.groups[group].first >= 0)
            result.append(utf8.sliced(match.groups[group].first, match.groups[group].second));
    }
    return result;
}
