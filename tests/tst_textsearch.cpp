/*
 * Checks text search over UTF-8: forward, backward and for all matches, with case, whole-word,
 * regular-expression and width-insensitive options, as well as replacement texts, error columns
 * and timeouts. The tables give positions in UTF-16 units because those are easy to count by eye;
 * helpers turn them into the byte offsets the search takes, and its results back again. A final
 * randomized test compares the search with a slow reference that folds the whole text first and
 * tries every position.
 */
#include "SearchFold.h"
#include "TextSearch.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Outcome = TextSearch::Outcome;

// "c" match case, "w" whole word, "r" regular expression, "z" width-insensitive.
SearchOptions optionsOf(const QString &letters)
{
    // Filled by position, so the order here must follow the fields of SearchOptions. An empty
    // string turns everything off: a literal search that ignores case but not width.
    return { letters.contains(u'c'), letters.contains(u'w'), letters.contains(u'r'),
             letters.contains(u'z') };
}

// The byte offset of a UTF-16 position.
qsizetype bytesBefore(const QString &text, qsizetype position)
{
    // Position 3 in "漢字とabc" gives 9, since each of the three characters before it takes three
    // bytes.
    return text.left(position).toUtf8().size();
}

// A match as UTF-16 (start, length) of text, or (-1, 0).
std::pair<qsizetype, qsizetype> inCharacters(const QString &text, const TextSearch::Match &match)
{
    // Decodes the bytes before the match and those of the match, and counts the units of each: a
    // match at byte 9 of "漢字とabc" starts at 3. The match must lie within text and on character
    // boundaries, so callers pass matches that the search has reported.
    const QByteArray utf8 = text.toUtf8();
    const qsizetype start = QString::fromUtf8(utf8.left(match.start)).size();
    return { start, QString::fromUtf8(utf8.sliced(match.start, match.length)).size() };
}

// The plain way to fold: the whole text at once, a character at a time.
struct FoldedUnit
{
    // The character used for comparing; start and end keep the bytes of the original text it came
    // from, which may be two characters.
    char32_t folded;
    qsizetype start; // bytes
    qsizetype end;
};

// UTF-8 takes one byte below U+0080, two below U+0800, three below U+10000 and four above.
qsizetype utf8Length(uint ch)
{
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

// Folds one character at a time, but takes a pair as one unit when composed gives a character for
// it: ｶﾞ becomes a single ガ covering bytes 0 to 6. Offsets are added up from the lengths of the
// decoded characters, so the input must be valid UTF-8; a broken byte would decode to U+FFFD,
// counted as three bytes, and shift everything after it.
std::vector<FoldedUnit> foldedWhole(const QByteArray &utf8, const SearchFold &fold)
{
    const QList<uint> characters = QString::fromUtf8(utf8).toUcs4();
    std::vector<FoldedUnit> units;
    qsizetype at = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const qsizetype length = utf8Length(characters[i]);
        char32_t folded = fold.fold(characters[i]);
        qsizetype end = at + length;
        if (i + 1 < characters.size()) {
            if (const char32_t voiced = fold.composed(characters[i], characters[i + 1])) {
                folded = voiced;
                end += utf8Length(characters[i + 1]);
                // The second character of the pair is used up and must not become a unit of its
                // own.
                ++i;
            }
        }
        units.push_back({ folded, at, end });
        at = end;
    }
    return units;
}

// Every (start, end) where the folded pattern matches, overlapping ones included.
QList<std::pair<qsizetype, qsizetype>>
matchesByHand(const QByteArray &text, const QByteArray &pattern, const SearchFold &fold)
{
    // Text and pattern are folded alike and compared unit by unit. A match therefore covers whole
    // units and cannot begin at the mark inside ｶﾞ. The pattern must not be empty, because the end
    // is taken from the unit before i + wanted.size().
    const std::vector<FoldedUnit> units = foldedWhole(text, fold);
    const std::vector<FoldedUnit> wanted = foldedWhole(pattern, fold);
    QList<std::pair<qsizetype, qsizetype>> found;
    // Written as a sum because the sizes are unsigned: units.size() - wanted.size() would wrap
    // round for a pattern longer than the text.
    for (std::size_t i = 0; i + wanted.size() <= units.size(); ++i) {
        if (std::equal(
                wanted.begin(), wanted.end(), units.begin() + qsizetype(i),
                [](const FoldedUnit &a, const FoldedUnit &b) { return a.folded == b.folded; }))
            found.append({ units[i].start, units[i + wanted.size() - 1].end });
    }
    return found;
}

} // namespace

// Qt Test runs each slot once per row of the slot that has the same name with _data added, so the
// two must keep matching names and column types.
class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsForward_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("start"); // UTF-16 positions; -1: none
        QTest::addColumn<int>("length");

        QTest::newRow("exact") << u"a < b <p> c"_qs << u"<p>"_qs << u"c"_qs << 0 << 6 << 3;
        // The match at 0 begins before from, so the one at 2 is the answer.
        QTest::newRow("exact from after a match")
            << u"abab"_qs << u"ab"_qs << u"c"_qs << 1 << 2 << 2;
        QTest::newRow("exact after kanji")
            << u"漢字とabc"_qs << u"abc"_qs << u"c"_qs << 0 << 3 << 3;
        QTest::newRow("across CR LF") << u"a\r\nb"_qs << u"a\r\nb"_qs << u"c"_qs << 0 << 0 << 4;
        QTest::newRow("full width is not ASCII")
            << u"xＡＢＣ"_qs << u"ABC"_qs << u""_qs << 0 << -1 << 0;

        QTest::newRow("ASCII case") << u"xABC"_qs << u"abc"_qs << u""_qs << 0 << 1 << 3;
        QTest::newRow("ASCII case kept") << u"xABC abc"_qs << u"abc"_qs << u"c"_qs << 0 << 5 << 3;
        QTest::newRow("full-width case") << u"ＡＢＣ"_qs << u"ａｂｃ"_qs << u""_qs << 0 << 0 << 3;
        QTest::newRow("Latin case") << u"une école"_qs << u"ÉCOLE"_qs << u""_qs << 0 << 4 << 5;
        // U+212A takes three bytes and k one, so the length must come from the text found and not
        // from the pattern.
        QTest::newRow("Kelvin sign folds to k")
            << u"10 \u212A"_qs << u"k"_qs << u""_qs << 0 << 3 << 1;
        QTest::newRow("kana have no case") << u"カタカナ"_qs << u"タカ"_qs << u""_qs << 0 << 1 << 2;

        QTest::newRow("ABC finds full width")
            << u"xＡＢＣy"_qs << u"ABC"_qs << u"cz"_qs << 0 << 1 << 3;
        QTest::newRow("full width finds ABC")
            << u"xABCy"_qs << u"ＡＢＣ"_qs << u"cz"_qs << 0 << 1 << 3;
        QTest::newRow("mixed widths and case")
            << u"Ａbｃ"_qs << u"aＢC"_qs << u"z"_qs << 0 << 0 << 3;
        QTest::newRow("digits") << u"a１２３"_qs << u"123"_qs << u"z"_qs << 0 << 1 << 3;
        QTest::newRow("tag characters") << u"a＜＞"_qs << u"<>"_qs << u"z"_qs << 0 << 1 << 2;
        QTest::newRow("a tag in full width")
            << u"x＜ｐ＞"_qs << u"<p>"_qs << u"z"_qs << 0 << 1 << 3;
        QTest::newRow("ideographic space") << u"a　b"_qs << u"a b"_qs << u"z"_qs << 0 << 0 << 3;
        QTest::newRow("half-width kana")
            << u"のカタカナ"_qs << u"ｶﾀｶﾅ"_qs << u"z"_qs << 0 << 1 << 4;
        QTest::newRow("full-width kana")
            << u"のｶﾀｶﾅ"_qs << u"カタカナ"_qs << u"z"_qs << 0 << 1 << 4;
        // The pattern's two characters fold to one ガ, so the match is one character long. The next
        // row is the reverse: one typed character matches two in the text.
        QTest::newRow("voiced half finds full") << u"ガス"_qs << u"ｶﾞ"_qs << u"z"_qs << 0 << 0 << 1;
        QTest::newRow("voiced full finds half")
            << u"のｶﾞｽ"_qs << u"ガ"_qs << u"z"_qs << 0 << 1 << 2;
        QTest::newRow("semi-voiced") << u"ﾊﾟﾝ"_qs << u"パン"_qs << u"z"_qs << 0 << 0 << 3;
        QTest::newRow("vu") << u"ｳﾞｨ"_qs << u"ヴィ"_qs << u"z"_qs << 0 << 0 << 3;
        // The half-width pair is taken as ガ before comparing, so its first half alone is not カ.
        QTest::newRow("unvoiced is not voiced") << u"ｶﾞ"_qs << u"カ"_qs << u"z"_qs << 0 << -1 << 0;
        // The mark belongs to the pair before it and cannot be found separately.
        QTest::newRow("a taken-in mark is no match")
            << u"ｶﾞ"_qs << u"ﾞ"_qs << u"z"_qs << 0 << -1 << 0;
        // A full-width カ does not join with a half-width mark, so the mark stays a character of
        // its own and matches its full-width form.
        QTest::newRow("a mark after full width") << u"カﾞ"_qs << u"゛"_qs << u"z"_qs << 0 << 1 << 1;
        QTest::newRow("widths count without z")
            << u"ｶﾀｶﾅ"_qs << u"カタカナ"_qs << u""_qs << 0 << -1 << 0;

        // "cat" at 3 follows a letter and is passed over; the one at 7 stands alone.
        QTest::newRow("word: not inside")
            << u"concat cat"_qs << u"cat"_qs << u"w"_qs << 0 << 7 << 3;
        QTest::newRow("word: underscore joins")
            << u"cat_s cat."_qs << u"cat"_qs << u"w"_qs << 0 << 6 << 3;
        QTest::newRow("word: digits join") << u"a1 a"_qs << u"a"_qs << u"w"_qs << 0 << 3 << 1;
        // The pattern begins and ends with punctuation, so the letters beside it do not make it
        // part of a longer word.
        QTest::newRow("word: punctuation edges")
            << u"a<b>c"_qs << u"<b>"_qs << u"w"_qs << 0 << 1 << 3;
        // Japanese has no spaces to go by, so a change of script counts as an edge. 東京 at 0 runs
        // on into the kanji 都 and is refused; at 4 it has hiragana on both sides.
        QTest::newRow("word: kanji go on")
            << u"東京都と東京へ"_qs << u"東京"_qs << u"w"_qs << 0 << 4 << 2;
        QTest::newRow("word: katakana go on")
            << u"カタカナ カタ"_qs << u"カタ"_qs << u"w"_qs << 0 << 5 << 2;
        // The の at 1 follows the hiragana も; the one at 5 lies between katakana and kanji and
        // counts as a word.
        QTest::newRow("word: hiragana between scripts")
            << u"ものホームの家"_qs << u"の"_qs << u"w"_qs << 0 << 5 << 1;
        QTest::newRow("word: ASCII beside kana")
            << u"HTMLの"_qs << u"HTML"_qs << u"w"_qs << 0 << 0 << 4;
        QTest::newRow("word: full-width letters")
            << u"ＡＢＣ ＡＢ"_qs << u"ＡＢ"_qs << u"w"_qs << 0 << 4 << 2;
        // The edges are checked in full-width text too: at 0 the Ｄ continues the word, so the
        // match is at 5.
        QTest::newRow("word: folded widths")
            << u"ＡＢＣＤ ＡＢＣ"_qs << u"ABC"_qs << u"wz"_qs << 0 << 5 << 3;

        QTest::newRow("regex: a class") << u"x12y"_qs << u"\\d+"_qs << u"r"_qs << 0 << 1 << 2;
        QTest::newRow("regex: case") << u"xABC"_qs << u"a.c"_qs << u"r"_qs << 0 << 1 << 3;
        QTest::newRow("regex: case kept") << u"xABC"_qs << u"a.c"_qs << u"rc"_qs << 0 << -1 << 0;
        // The b at 1 is not at a line start; the one at 4 follows CR LF. The next rows expect $ to
        // match before CR LF and a lone CR to end a line as well.
        QTest::newRow("regex: ^ at every line")
            << u"ab\r\nb"_qs << u"^b"_qs << u"r"_qs << 0 << 4 << 1;
        QTest::newRow("regex: $ before CR LF")
            << u"xa\r\nya"_qs << u"a$"_qs << u"r"_qs << 0 << 1 << 1;
        QTest::newRow("regex: lone CR ends a line")
            << u"a\rb"_qs << u"^b$"_qs << u"r"_qs << 0 << 2 << 1;
        QTest::newRow("regex: dot stops at CR")
            << u"a\rb"_qs << u"a.b"_qs << u"r"_qs << 0 << -1 << 0;
        QTest::newRow("regex: kanji") << u"東京都"_qs << u"京.$"_qs << u"r"_qs << 0 << 1 << 2;
        // The class folds to [A-Z]. Case is kept, so x and y are left out and the match starts at
        // 2.
        QTest::newRow("regex: full-width class")
            << u"xyABC"_qs << u"[Ａ-Ｚ]+"_qs << u"rcz"_qs << 0 << 2 << 3;
        QTest::newRow("regex: ASCII finds full width")
            << u"ＡＢ１"_qs << u"AB\\d"_qs << u"rz"_qs << 0 << 0 << 3;
        // Folding shortens the text: b is at byte 5 of "AAガb" but at byte 12 of the original,
        // which is character 4. Offsets have to be mapped back.
        QTest::newRow("regex: offsets after folding")
            << u"ＡＡｶﾞb"_qs << u"b"_qs << u"rz"_qs << 0 << 4 << 1;
        // The start offset needs mapping the other way: byte 4 of the original is byte 2 of the
        // folded text. Used unmapped it would miss the b at 3.
        QTest::newRow("regex: from after folding")
            << u"ＡbＡb"_qs << u"b"_qs << u"rz"_qs << 2 << 3 << 1;
        // ＊ folds to a star but must not become a repeat. As a repeat, "a*" would match "aa" at 0;
        // as a literal it matches "a*" at 1.
        QTest::newRow("regex: full-width star is literal")
            << u"aa*"_qs << u"a＊"_qs << u"rz"_qs << 0 << 1 << 2;
        QTest::newRow("regex: voiced kana") << u"ｶﾞガ"_qs << u"ガ+"_qs << u"rz"_qs << 0 << 0 << 3;
        QTest::newRow("regex: whole word")
            << u"cats cat"_qs << u"c.t"_qs << u"rw"_qs << 0 << 5 << 3;
        // An empty pattern finds nothing, unlike an expression that can match an empty stretch,
        // for which findsAll has a row.
        QTest::newRow("empty pattern") << u"abc"_qs << u""_qs << u""_qs << 0 << -1 << 0;
    }

    // Each option, alone and together, with offsets into text of one to four bytes a character.
    void findsForward()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, options);
        QFETCH(int, from);
        QFETCH(int, start);
        QFETCH(int, length);
        const TextSearch search(pattern, optionsOf(options));
        // An expression refused by mistake would also give NotFound, and the rows that expect no
        // match would pass for the wrong reason.
        QVERIFY(!search.errorColumn());
        TextSearch::Match match;
        const Outcome outcome = search.findForward(text.toUtf8(), bytesBefore(text, from), &match);
        if (start < 0) {
            QCOMPARE(outcome, Outcome::NotFound);
            return;
        }
        QCOMPARE(outcome, Outcome::Found);
        QCOMPARE(inCharacters(text, match), std::make_pair(qsizetype(start), qsizetype(length)));
        // Group 0 is the match itself, for literal searches too. value() gives a default pair for
        // an empty list, so a missing group fails the comparison instead of reading out of range.
        QCOMPARE(match.groups.value(0), std::make_pair(match.start, match.length));
    }

    void findsBackward_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("from"); // -1: the end
        QTest::addColumn<int>("start");

        QTest::newRow("last") << u"abcabc"_qs << u"abc"_qs << u"c"_qs << -1 << 3;
        // The second "abc" ends at 6, past from, so the first is taken. A match has to end by
        // from; starting before it is not enough.
        QTest::newRow("must end before from") << u"abcabc"_qs << u"abc"_qs << u"c"_qs << 5 << 0;
        QTest::newRow("none before") << u"xabc"_qs << u"abc"_qs << u"c"_qs << 3 << -1;
        QTest::newRow("word") << u"cat concat"_qs << u"cat"_qs << u"cw"_qs << -1 << 0;
        // The match ends exactly at from, which still counts.
        QTest::newRow("folded") << u"ＡＢＣ abc"_qs << u"abc"_qs << u"z"_qs << 3 << 0;
        QTest::newRow("folded voiced") << u"ｶﾞ ガ"_qs << u"ガ"_qs << u"z"_qs << 2 << 0;
        QTest::newRow("regex") << u"a1 b2 c3"_qs << u"[a-z]\\d"_qs << u"r"_qs << -1 << 6;
        QTest::newRow("regex before from") << u"a1 b2 c3"_qs << u"[a-z]\\d"_qs << u"r"_qs << 7 << 3;
        // The match lies 20,000 characters before from, so looking only a short way back would
        // miss it.
        QTest::newRow("regex far back")
            << u"hit"_qs + QString(20000, u'x') << u"h.t"_qs << u"r"_qs << -1 << 0;
        QTest::newRow("regex folded") << u"ＡＢ ＡＢ x"_qs << u"AB"_qs << u"rz"_qs << -1 << 3;
    }

    // The last match that ends at or before from, also where it lies far before from.
    void findsBackward()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, options);
        QFETCH(int, from);
        QFETCH(int, start);
        const TextSearch search(pattern, optionsOf(options));
        TextSearch::Match match;
        // A negative from stands for the end of the text, given in bytes like any other offset.
        const Outcome outcome = search.findBackward(
            text.toUtf8(), from < 0 ? text.toUtf8().size() : bytesBefore(text, from), &match);
        if (start < 0) {
            QCOMPARE(outcome, Outcome::NotFound);
            return;
        }
        QCOMPARE(outcome, Outcome::Found);
        QCOMPARE(inCharacters(text, match).first, start);
    }

    // Non-overlapping, in order; an empty match does not stop the search. The
    // ranges alone are the same matches.
    void findsAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QList<int>>("starts");

        // After the match at 0 the search goes on at 2, so the overlapping one at 1 is left out,
        // and the single a at 4 is too short.
        QTest::newRow("literal") << u"aaaaa"_qs << u"aa"_qs << u"c"_qs << QList<int> { 0, 2 };
        QTest::newRow("folded") << u"aＡａA"_qs << u"a"_qs << u"z"_qs << QList<int> { 0, 1, 2, 3 };
        // The lines end in CR LF, a lone CR and a lone LF, and each of the three must start a new
        // line for ^ and $.
        QTest::newRow("every line")
            << u"a\r\nb\rc\nd"_qs << u"^\\w$"_qs << u"r"_qs << QList<int> { 0, 3, 5, 7 };
        // x* matches nothing at 0, at 1 and at the end of the text. The search must step on after
        // each empty match or it would stay at 0 for ever.
        QTest::newRow("empty matches") << u"ab"_qs << u"x*"_qs << u"r"_qs << QList<int> { 0, 1, 2 };
        QTest::newRow("none") << u"ab"_qs << u"c"_qs << u""_qs << QList<int> {};
    }

    void findsAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, options);
        QFETCH(QList<int>, starts);
        const TextSearch search(pattern, optionsOf(options));
        QList<TextSearch::Match> matches;
        const Outcome outcome = search.findAll(text.toUtf8(), &matches);
        QCOMPARE(outcome, starts.isEmpty() ? Outcome::NotFound : Outcome::Found);
        QList<int> found;
        QList<std::pair<qsizetype, qsizetype>> ranges;
        for (const TextSearch::Match &match : matches) {
            found.append(int(inCharacters(text, match).first));
            ranges.append({ match.start, match.length });
        }
        QCOMPARE(found, starts);
        QList<std::pair<qsizetype, qsizetype>> rangesAlone;
        // findAllRanges must give the same outcome and the same start and length pairs as findAll.
        QCOMPARE(search.findAllRanges(text.toUtf8(), &rangesAlone), outcome);
        QCOMPARE(rangesAlone, ranges);
    }

    void givesGroups()
    {
        const QByteArray text = u"メール: taro@例え.jp"_qs.toUtf8();
        const TextSearch search(u"(\\w+)@(\\w+)(x)?"_qs, optionsOf(u"r"_qs));
        TextSearch::Match match;
        QCOMPARE(search.findForward(text, 0, &match), Outcome::Found);
        // The whole match and three groups: the optional third is still listed though it took no
        // part, with -1 as its start. Check that before slicing with it.
        QCOMPARE(match.groups.size(), 4);
        QCOMPARE(text.sliced(match.groups[1].first, match.groups[1].second), "taro");
        QCOMPARE(text.sliced(match.groups[2].first, match.groups[2].second), u"例え"_qs.toUtf8());
        QCOMPARE(match.groups[3].first, -1);
    }

    void replaces_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("expected");

        QTest::newRow("groups") << u"r"_qs << u"$2-$1"_qs << u"例え-taro"_qs;
        QTest::newRow("whole match") << u"r"_qs << u"<$0>"_qs << u"<taro@例え>"_qs;
        // "$$" gives one dollar sign, so the 1 after it is plain text, and a dollar sign at the
        // very end stays as it is.
        QTest::newRow("dollar") << u"r"_qs << u"$$1 $"_qs << u"$1 $"_qs;
        QTest::newRow("group that took no part") << u"r"_qs << u"[$3]"_qs << u"[]"_qs;
        QTest::newRow("no such group") << u"r"_qs << u"[$9]"_qs << u"[]"_qs;
        // Without a regular expression the replacement is used unchanged, dollar signs included.
        QTest::newRow("plain text as is") << u""_qs << u"$1$$"_qs << u"$1$$"_qs;
    }

    void replaces()
    {
        QFETCH(QString, options);
        QFETCH(QString, replace);
        QFETCH(QString, expected);
        const QByteArray text = u"メール: taro@例え.jp"_qs.toUtf8();
        const bool regex = options.contains(u'r');
        // Both patterns match the same stretch, "taro@例え", so the rows differ only in how the
        // replacement is read.
        const TextSearch search(regex ? u"(\\w+)@(\\w+)(x)?"_qs : u"taro@例え"_qs,
                                optionsOf(options));
        TextSearch::Match match;
        QCOMPARE(search.findForward(text, 0, &match), Outcome::Found);
        QCOMPARE(QString::fromUtf8(search.replacementFor(text, match, replace)), expected);
    }

    void invalidExpressionSaysWhere_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("column");

        QTest::newRow("unmatched )") << u"ab)"_qs << u"r"_qs << 3;
        // Columns count from 1. The parenthesis is the fourth character, though ten bytes into the
        // pattern.
        QTest::newRow("after kanji") << u"日本語)"_qs << u"r"_qs << 4;
        QTest::newRow("nothing to repeat") << u"*a"_qs << u"r"_qs << 1;
        // The error shows only at the end of the pattern, and the column is that of its last
        // character, 3, not one past it.
        QTest::newRow("open class, at the end") << u"x[a"_qs << u"r"_qs << 3;
        QTest::newRow("lone backslash") << u"\\"_qs << u"r"_qs << 1;
        QTest::newRow("folded pattern") << u"ａｂ＊)"_qs << u"rz"_qs << 4;
        // The pattern folds to two characters, but the column refers to the three that were typed.
        QTest::newRow("after a voiced kana folded") << u"ｶﾞ)"_qs << u"rz"_qs << 3;
    }

    // The column counts characters of the pattern as typed, not bytes.
    void invalidExpressionSaysWhere()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, options);
        QFETCH(int, column);
        const TextSearch search(pattern, optionsOf(options));
        QCOMPARE(search.errorColumn(), std::optional<int>(column));
        TextSearch::Match match;
        // Searching with an invalid expression finds nothing, even in a text that contains the
        // pattern literally.
        QCOMPARE(search.findForward("ab)", 0, &match), Outcome::NotFound);
    }

    void validExpressionHasNoColumn()
    {
        // Without the regular-expression option a lone parenthesis is ordinary text and no error.
        QCOMPARE(TextSearch(u"a)"_qs, optionsOf(u""_qs)).errorColumn(), std::nullopt);
        QCOMPARE(TextSearch(u"(a)"_qs, optionsOf(u"r"_qs)).errorColumn(), std::nullopt);
    }

    // (a*)*b backtracks without end on a long line of a's: the search stops instead.
    void runawayExpressionTimesOut()
    {
        // The b on the last line could end a match, but the first line has none, so the expression
        // gets lost there before it reaches it.
        const QByteArray text = QByteArray(100'000, 'a') + "\r\nb";
        const TextSearch search(u"(a*)*b"_qs, optionsOf(u"rc"_qs));
        TextSearch::Match match;
        QList<TextSearch::Match> matches;
        QCOMPARE(search.findForward(text, 0, &match), Outcome::TimedOut);
        // Three bytes, CR LF and b, are left off, so from is the end of the run of a's.
        QCOMPARE(search.findBackward(text, text.size() - 3, &match), Outcome::TimedOut);
        QCOMPARE(search.findAll(text, &matches), Outcome::TimedOut);
    }

    // The prefilter and the folding on the fly against folding the whole text first.
    void foldedSearchAgreesWithFoldingFirst()
    {
        // Chosen for trouble: characters of one to three bytes, pairs in both cases and widths,
        // voicing marks with and without a kana to join, line ends and spaces. The fixed seed
        // below makes a failing round come up again.
        const QString alphabet = u"aAａＡbBkK\u212A<＜>  　\r\nｶﾞカガﾞﾟﾊパﾟ漢é É"_qs;
        QRandomGenerator random(17);
        const auto randomText = [&](int length) {
            QString text;
            for (int i = 0; i < length; ++i)
                text.append(alphabet[random.bounded(int(alphabet.size()))]);
            return text;
        };
        for (int round = 0; round < 3000; ++round) {
            const QString text = randomText(random.bounded(80));
            // One to three characters, never none, as matchesByHand needs.
            const QString pattern = randomText(1 + random.bounded(3));
            const SearchOptions options { random.bounded(2) == 0, false, false,
                                          random.bounded(2) == 0 };
            // The second argument asks for case to be ignored, so matchCase is passed inverted.
            const SearchFold fold(options.widthInsensitive, !options.matchCase);
            const QByteArray utf8 = text.toUtf8();
            const auto all = matchesByHand(utf8, pattern.toUtf8(), fold);
            const auto why = qPrintable(u"round %1: %2 in %3"_qs.arg(round).arg(pattern, text));

            // The reference lists overlapping matches, findAll does not. Keeping each one that
            // starts at or after the end of the last one kept gives the same choice: of (0, 2) and
            // (1, 3) only (0, 2) stays.
            QList<std::pair<qsizetype, qsizetype>> expected;
            for (const auto &found : all) {
                if (expected.isEmpty() || found.first >= expected.last().second)
                    expected.append(found);
            }
            QList<TextSearch::Match> matches;
            const TextSearch search(pattern, options);
            search.findAll(utf8, &matches);
            QList<std::pair<qsizetype, qsizetype>> actual;
            // Turned from start and length into start and end, the form of the expected pairs; the
            // ranges below are changed in place the same way.
            for (const TextSearch::Match &match : matches)
                actual.append({ match.start, match.start + match.length });
            QVERIFY2(actual == expected, why);
            QList<std::pair<qsizetype, qsizetype>> ranges;
            search.findAllRanges(utf8, &ranges);
            for (auto &[start, end] : ranges)
                end += start;
            QVERIFY2(ranges == expected, why);

            // Any byte offset from 0 to the size of the text, so it may fall inside a character of
            // several bytes.
            const qsizetype from = random.bounded(int(utf8.size()) + 1);
            // Taken from all matches and not from the non-overlapping ones, since a backward
            // search may end on a match that overlaps an earlier one. They are in order of start,
            // so the last one that ends by from wins.
            qsizetype lastStart = -1;
            for (const auto &found : all) {
                if (found.second <= from)
                    lastStart = found.first;
            }
            TextSearch::Match match;
            const Outcome outcome = search.findBackward(utf8, from, &match);
            QVERIFY2(outcome == (lastStart < 0 ? Outcome::NotFound : Outcome::Found), why);
            if (lastStart >= 0)
                QVERIFY2(match.start == lastStart, why);
        }
    }
};

// Needs no windows or fonts, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
