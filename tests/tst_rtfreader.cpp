/*
 * Checks RtfReader::read on RTF written by RtfMake, on short snippets, on broken input and on
 * fixture documents. readRuns turns the reader's UTF-8 text, run lengths and format table into
 * runs that own their text, and stops the program if those three disagree. The tests then flatten
 * the runs, with joinedText for the text, colorPattern for the colors or describe for the full
 * format, and compare the result with the row's columns. Each _data slot must declare the columns
 * that the slot of the same name fetches.
 */
#include "RtfMake.h"
#include "RtfReader.h"

#include <QFile>
#include <QStringDecoder>
#include <QTest>

namespace {

// A run with its own text and format, as a failure message shows it.
struct Run
{
    QString text;
    RtfCharFormat format;
};

// What the reader returns, one run at a time; checks that the runs cover
// the text, none of them empty, each with a format of the table.
QList<Run> readRuns(QByteArrayView rtf)
{
    const RtfText read = RtfReader::read(rtf);
    QList<Run> runs;
    // Byte offset of the next run in the UTF-8 text. Run lengths count bytes, not characters: あ
    // takes 3.
    qsizetype start = 0;
    for (const RtfText::Run &run : read.runs) {
        // The index is checked before at() uses it. qFatal stands here because QVERIFY returns
        // without a value, which a function that returns a list cannot do.
        if (run.length <= 0 || run.format < 0 || run.format >= read.formats.size())
            qFatal("a run without text or with no format of the table");
        runs.append(
            { QString::fromUtf8(read.utf8.mid(start, run.length)), read.formats.at(run.format) });
        start += run.length;
    }
    // mid() cuts a run that reaches past the end, so an overlong run shows up here as a sum that
    // is too large, and uncovered text as one that is too small.
    if (start != read.utf8.size())
        qFatal("the runs do not cover the text");
    return runs;
}

QString joinedText(const QList<Run> &runs)
{
    QString text;
    for (const Run &run : runs)
        text += run.text;
    return text;
}

// One line per run, "[flags color size font]text", so a failure shows what
// came back.
QString describe(const QList<Run> &runs)
{
    QStringList lines;
    for (const Run &run : runs) {
        const RtfCharFormat &f = run.format;
        QString flags;
        flags += f.bold ? u'b' : u'-';
        flags += f.italic ? u'i' : u'-';
        flags += f.underline ? u'u' : u'-';
        flags += f.strike ? u's' : u'-';
        const auto hex = [](int channel) {
            return QString::number(channel, 16).rightJustified(2, u'0');
        };
        // Red is written first although it is the low byte of a Color: 0x0000FF shows as #ff0000.
        const QString color = f.color
            ? u'#' + hex(redOf(*f.color)) + hex(greenOf(*f.color)) + hex(blueOf(*f.color))
            : u"auto"_qs;
        // The font name and the text go in last and in one call, so a percent sign with a digit in
        // either is not taken for a place marker and filled by a later argument.
        lines
            << u"[%1 %2 %3 %4]%5"_qs.arg(flags, color).arg(f.halfPoints).arg(f.fontName, run.text);
    }
    return lines.join(u'\n');
}

// The colors of the runs' characters: 'T' for tagColor, '.' for textColor,
// '?' for any other; one letter per character, paragraph breaks left out.
QString colorPattern(const QList<Run> &runs, Color textColor, Color tagColor)
{
    QString pattern;
    for (const Run &run : runs) {
        const std::optional<Color> color = run.format.color;
        const QChar letter = color == tagColor ? u'T' : color == textColor ? u'.' : u'?';
        for (const QChar ch : run.text) {
            // Passing over the low surrogate leaves one letter for a pair: <é>😀 has five UTF-16
            // units but the pattern T.TT.
            if (ch != u'\n' && !ch.isLowSurrogate())
                pattern += letter;
        }
    }
    return pattern;
}

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(ZELK_TEST_DATA "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatRtfMakeWrites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Color>("textColor");
        QTest::addColumn<Color>("tagColor");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("colors");

        QTest::newRow("paragraph tag")
            << u"<p>"_qs << Color(0) << Color(255) << u"<>"_qs << u"<p>"_qs << u"T.T"_qs;
        QTest::newRow("empty text")
            << QString() << Color(0) << Color(255) << u"<>"_qs << QString() << QString();
        QTest::newRow("blue and green") << u"<b>bold</b>"_qs << Color(0xFF0000) << Color(0x00FF00)
                                        << u"<>/"_qs << u"<b>bold</b>"_qs << u"T.T....TT.T"_qs;
        QTest::newRow("japanese, escapes, line ends")
            << u"<p>あいう{x}\\ｴ～①\r\n二行目</p>\r\n"_qs << Color(0x336699) << Color(0x0000C0)
            << u"<>/{}\\"_qs << u"<p>あいう{x}\\ｴ～①\n二行目</p>\n"_qs
            << u"T.T...T.TT......TT.T"_qs;
        QTest::newRow("double-byte tag character keeps the text color")
            << u"a＜b＞c"_qs << Color(0x111111) << Color(0x2222FF) << u"＜＞"_qs << u"a＜b＞c"_qs
            << u"....."_qs;
        QTest::newRow("bare line feeds end lines")
            << u"<a>\nb\n"_qs << Color(0) << Color(255) << u"<>"_qs << u"<a>\nb\n"_qs << u"T.T."_qs;
        QTest::newRow("characters code page 932 cannot hold")
            << u"<é>😀"_qs << Color(0) << Color(255) << u"<>😀"_qs << u"<é>😀"_qs << u"T.TT"_qs;
        QTest::newRow("long page")
            << u"<div class=\"x\">本文 text &amp; more</div>\r\n"_qs.repeated(500)
            << Color(0x404040) << Color(0xFF8000) << u"<>/=\"&;"_qs
            << u"<div class=\"x\">本文 text &amp; more</div>\n"_qs.repeated(500)
            << u"T.........TT.TT........T...T.....TT...T"_qs.repeated(500);
    }
    void readsBackWhatRtfMakeWrites()
    {
        QFETCH(QString, text);
        QFETCH(Color, textColor);
        QFETCH(Color, tagColor);
        QFETCH(QString, tags);
        QFETCH(QString, read);
        QFETCH(QString, colors);

        const QList<Run> runs = readRuns(RtfMake(text, { textColor, tagColor, tags }));

        QCOMPARE(joinedText(runs), read);
        QCOMPARE(colorPattern(runs, textColor, tagColor), colors);
        for (const Run &run : runs) {
            QCOMPARE(run.format.fontName, u"ＭＳ ゴシック"_qs);
            QCOMPARE(run.format.halfPoints, 23);
            QVERIFY(run.format.color);
        }
        // RtfMake opens a new run for each character, so the reader has to merge neighbours of
        // equal format. Starting at 1 leaves nothing to compare for no runs or a single one.
        for (qsizetype i = 1; i < runs.size(); ++i)
            QVERIFY2(runs[i].format != runs[i - 1].format, "adjacent runs share a format");
    }

    void readsText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");

        QTest::newRow("escaped syntax characters")
            << QByteArray(R"({\rtf1 a\\b\{c\}d})") << u"a\\b{c}d"_qs;
        QTest::newRow("space, hyphens") << QByteArray(R"({\rtf1 a\~b\-c\_d})") << u"a\u00A0bc-d"_qs;
        QTest::newRow("paragraph, line, section, page")
            << QByteArray(R"({\rtf1 a\par b\line c\sect d\page e})") << u"a\nb\nc\nd\ne"_qs;
        QTest::newRow("backslash before a line break is a paragraph")
            << QByteArray("{\\rtf1 a\\\r\nb}") << u"a\nb"_qs;
        QTest::newRow("line breaks of the source are ignored")
            << QByteArray("{\\rtf1 a\r\nb\nc\rd}") << u"abcd"_qs;
        QTest::newRow("tab keyword and raw tab")
            << QByteArray("{\\rtf1 a\\tab b\tc}") << u"a\tb\tc"_qs;
        QTest::newRow("one space after a control word is its delimiter")
            << QByteArray(R"({\rtf1\b bold\b0  two\par  three})") << u"bold two\n three"_qs;
        QTest::newRow("typographic keywords")
            << QByteArray(R"({\rtf1\ldblquote a\rdblquote\emdash\bullet})") << u"“a”—•"_qs;
        // The string is split because a C++ hex escape takes all the hex digits that follow it:
        // \x01b in one literal would be the single byte 0x1B.
        QTest::newRow("control bytes are no text") << QByteArray("{\\rtf1 a\x01"
                                                                 "b\x02\\'00c}")
                                                   << u"abc"_qs;
        QTest::newRow("overlong control word")
            << QByteArray(R"({\rtf1 a\abcdefghijklmnopqrstuvwxyzabcdefghijkl7 b})") << u"ab"_qs;

        QTest::newRow("cp932 escaped pair")
            << QByteArray(R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})") << u"あい"_qs;
        QTest::newRow("cp932 pair across a source line break")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\r\n\\'a0}") << u"あ"_qs;
        QTest::newRow("cp932 escaped lead, raw trail")
            << QByteArray(R"({\rtf1\ansi\ansicpg932 \'83X})") << u"ス"_qs;
        // The first two trail bytes are 0x5C and 0x7B, the codes of the backslash and the opening
        // brace. After a lead byte they belong to the character, so bytes must be paired before
        // they are looked at as RTF syntax.
        QTest::newRow("cp932 raw pair whose trail is a backslash")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \x83\x5c\x83\x7b\x82\xa0}") << u"ソボあ"_qs;
        QTest::newRow("cp932 half-width katakana")
            << QByteArray("{\\rtf1\\ansi\\ansicpg932 \xb1\\'b2}") << u"ｱｲ"_qs;
        QTest::newRow("document code page defaults to 1252")
            << QByteArray(R"({\rtf1\ansi caf\'e9 \'80})") << u"café €"_qs;
        QTest::newRow("Western quotes and euro sign, 1252")
            << QByteArray(R"({\rtf1\ansi\ansicpg1252 \'93a\'94 \'80})") << u"“a” €"_qs;
        QTest::newRow("1252 bytes Windows leaves undefined")
            << QByteArray(R"({\rtf1\ansi\ansicpg1252 \'81\'8d\'8f\'90\'9d})")
            << u"\u0081\u008D\u008F\u0090\u009D"_qs;
        // The whole pair gives one U+FFFD. If just the lead byte were replaced, 0x40 would be left
        // over as an @ before the x.
        QTest::newRow("cp932 unassigned pair")
            << QByteArray(R"({\rtf1\ansicpg932 \'85\'40x})") << u"\uFFFDx"_qs;
        QTest::newRow("font without charset uses the document code page") << QByteArray(
            R"({\rtf1\ansi\ansicpg932{\fonttbl{\f0 A;}{\f1\fcharset1 B;}}\f0\'82\'a0\f1\'82\'a2})")
                                                                          << u"あい"_qs;

        QTest::newRow("unicode with its fallback skipped")
            << QByteArray(R"({\rtf1\uc1\u12354?\uc2\u12356\'82\'a2 x})") << u"あい x"_qs;
        QTest::newRow("no fallback") << QByteArray(R"({\rtf1\uc0\u12354 x})") << u"あx"_qs;
        // Negative numbers get 65536 added: -143 and 65393 are both U+FF71. -3 becomes 65533, so
        // this U+FFFD is the character asked for, not a replacement.
        QTest::newRow("negative and large numbers")
            << QByteArray(R"({\rtf1\u-143?\u65393?\u-3?})") << u"ｱｱ\uFFFD"_qs;
        // -10174 is 0xD842 and -8265 is 0xDFB7, together U+20BB7. The first half has to be kept
        // while the question mark between them is skipped.
        QTest::newRow("surrogate halves join")
            << QByteArray(R"({\rtf1\u-10174?\u-8265?})") << u"𠮷"_qs;
        QTest::newRow("lone surrogates are replaced")
            << QByteArray(R"({\rtf1\u-10174?x\u-8265?})") << u"\uFFFDx\uFFFD"_qs;
        QTest::newRow("fallback count belongs to its group")
            << QByteArray(R"({\rtf1{\uc2\u12354??}\u12356?x})") << u"あいx"_qs;
        QTest::newRow("a control word ends the fallback")
            << QByteArray(R"({\rtf1\uc1\u12354\par x})") << u"あ\nx"_qs;
        QTest::newRow("escaped fallback bytes count one each")
            << QByteArray(R"({\rtf1\uc3\u12354\'82\{\\x})") << u"あx"_qs;

        // The letters a to d stand between the destinations, so text that leaks out of one, or a
        // skip that runs on past its group, shows in the result.
        QTest::newRow("destinations that hold no text") << QByteArray(
            R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;})"
            R"({\stylesheet{\s0 Normal;}}{\info{\title t}{\author a}})"
            R"({\*\generator g;}{\*\unknown{\nested u}}a{\pict\wmetafile8 0102ff})"
            R"(b{\header h}{\footer f}{\footnote n}{\listtable{\list l}}c)"
            R"({\*\themedata 504b}{\latentstyles\lsdstimax376{\lsdlockedexcept x}}d})")
                                                        << u"abcd"_qs;
        QTest::newRow("field keeps its result only")
            << QByteArray(R"({\rtf1 a{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}})"
                          R"({\field{\fldinst PAGE}{\fldrslt 1}}b})")
            << u"alink1b"_qs;
        // \bin4 takes the four bytes }{\} after its delimiter space, so b is still inside \pict
        // and the brace after it closes the group. Reading those bytes as syntax would close it
        // too early.
        QTest::newRow("binary data is skipped, braces and all")
            << QByteArray(R"({\rtf1 a{\pict\bin4 }{\}b}c\bin2 {}d})") << u"acd"_qs;
        QTest::newRow("list text fallback is text")
            << QByteArray(R"({\rtf1{\listtext 1.\tab}item})") << u"1.\titem"_qs;
    }
    void readsText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(joinedText(readRuns(rtf)), text);
    }

    // Code pages other than 932 and 1252 come from Qt's converters, which a
    // Qt without ICU does not have.
    void readsCodePagesOfQtsConverters_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArrayList>("converters");

        // Charset 128 reads 82 A0 as あ by code page 932, 0 reads E9 as é by 1252, 204 reads C0 as
        // Cyrillic А by 1251 and 161 reads E1 as α by 1253. The last two need the converters
        // listed.
        QTest::newRow("font charsets choose the code page")
            << QByteArray(
                   R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset128 G;}{\f1\fcharset0 A;})"
                   R"({\f2\fcharset204 C;}{\f3\fcharset161 E;}}\f0\'82\'a0\f1\'e9\f2\'c0\f3\'e1})")
            << u"あéАα"_qs << QByteArrayList { "windows-1251", "windows-1253" };
        // 0xC0 starts a pair in code page 936, but the group closes before a trail byte comes. It
        // must give neither text nor an empty run, at which readRuns would abort, and must not
        // swallow the b behind the group.
        QTest::newRow("lone lead byte in a run of its own")
            << QByteArray(R"({\rtf1\ansicpg936 a{\b\'c0}b})") << u"ab"_qs
            << QByteArrayList { "windows-936" };
    }
    void readsCodePagesOfQtsConverters()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(QByteArrayList, converters);

        for (const QByteArray &name : converters) {
            if (!QStringDecoder(name.constData()).isValid())
                QSKIP(qPrintable(u"this Qt has no %1 converter"_qs.arg(QString::fromLatin1(name))));
        }
        QCOMPARE(joinedText(readRuns(rtf)), text);
    }

    void readsFormats_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("runs");

        QTest::newRow("flags on and off, equal neighbours merge")
            << QByteArray(R"({\rtf1 a\b b\b0\i c\i0\ul d\ulnone\uldb e\ul0\ulwave f\ul0 )"
                          R"(\strike g\strike0 h\b1 i\b0})")
            << u"[---- auto 24 ]a\n[b--- auto 24 ]b\n[-i-- auto 24 ]c\n"
               u"[--u- auto 24 ]def\n[---s auto 24 ]g\n[---- auto 24 ]h\n[b--- auto 24 ]i"_qs;
        QTest::newRow("groups restore the formatting")
            << QByteArray(R"({\rtf1 a{\b b{\i\fs40 c}d}e})")
            << u"[---- auto 24 ]a\n[b--- auto 24 ]b\n[bi-- auto 40 ]c\n[b--- auto 24 ]d\n"
               u"[---- auto 24 ]e"_qs;
        // Entry 0 is empty and means automatic. The numbers 7 and -1 lie outside the table and
        // give the same, which is why a, o and n merge.
        QTest::newRow("colors, auto first entry, out of range")
            << QByteArray(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
                          R"(\cf1 r\cf2 b\cf0 a\cf7 o\cf-1 n})")
            << u"[---- #ff0000 24 ]r\n[---- #0000ff 24 ]b\n[---- auto 24 ]aon"_qs;
        // Without a leading semicolon entry 0 is a real color, so \cf0 is green rather than
        // automatic. Red 300 is cut to 255, and the last entry counts although no semicolon ends
        // it.
        QTest::newRow("color table without an auto entry")
            << QByteArray(
                   R"({\rtf1{\colortbl\red0\green128\blue0;\red300\green1\blue2}\cf0 g\cf1 r})")
            << u"[---- #008000 24 ]g\n[---- #ff0102 24 ]r"_qs;
        QTest::newRow("plain resets to the default font")
            << QByteArray(
                   R"({\rtf1\deff1{\fonttbl{\f0 Courier New;}{\f1\fswiss Arial;}})"
                   R"({\colortbl;\red255\green0\blue0;}\f0\fs30\b\i\ul\strike\cf1 a\plain b})")
            << u"[bius #ff0000 30 Courier New]a\n[---- auto 24 Arial]b"_qs;
        // A name ends at its semicolon; the \panose and \falt groups add nothing to it, and the
        // space after Two is cut. The bytes of font 2 are decoded by its charset 128, and 26126 is
        // 明. Font 9 is not in the table, so its name is empty.
        QTest::newRow("font names: flat table, nested groups, escapes")
            << QByteArray(R"({\rtf1\ansicpg932{\fonttbl\f0\fnil Flat One;\f1{\*\panose 0}Two )"
                          R"({\*\falt Alt};{\f2\fcharset128 \'82\'6c\'82\'72 \u26126?;}})"
                          R"(\f0 a\f1 b\f2 c\f9 d})")
            << u"[---- auto 24 Flat One]a\n[---- auto 24 Two]b\n[---- auto 24 ＭＳ 明]c\n"
               u"[---- auto 24 ]d"_qs;
        QTest::newRow("font sizes are kept sane")
            << QByteArray(R"({\rtf1\fs0 a\fs-4 b\fs99999 c\fs21 d})")
            << u"[---- auto 24 ]ab\n[---- auto 3276 ]c\n[---- auto 21 ]d"_qs;
        // \af, \afs and \ab after \dbch set the font, size and bold of double-byte text apart from
        // \f and \fs. So あ is bold Gothic at 22, and also decoded by that font's charset, while c
        // is back to Latin at 20.
        QTest::newRow("double-byte text takes the associated font")
            << QByteArray(R"({\rtf1{\fonttbl{\f0 Latin;}{\f1\fcharset128 Gothic;}})"
                          R"(\f0\fs20\loch a\dbch\af1\afs22\ab \'82\'a0\loch c\rtlch\af0\ab0 d})")
            << u"[---- auto 20 Latin]a\n[b--- auto 22 Gothic]あ\n[---- auto 20 Latin]cd"_qs;
        // A run takes the tables as they stand where it ends; the same format
        // read again after a table resolves anew.
        QTest::newRow("tables that come after the text they format")
            << QByteArray(R"({\rtf1\cf1\f1 a\b b\b0{\colortbl;\red255\green0\blue0;}c\b d\b0 )"
                          R"({\fonttbl{\f1 Late;}}e\deff1\f-1 f})")
            << u"[---- auto 24 ]a\n[b--- #ff0000 24 ]b\n[---- #ff0000 24 ]c\n"
               u"[b--- #ff0000 24 Late]d\n[---- #ff0000 24 Late]ef"_qs;
    }
    void readsFormats()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, runs);
        QCOMPARE(describe(readRuns(rtf)), runs);
    }

    void survivesMalformedInput_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("no braces at all") << QByteArray("just text") << u"just text"_qs;
        QTest::newRow("extra closing braces") << QByteArray(R"(}{\rtf1 a}}}b})") << u"ab"_qs;
        QTest::newRow("missing closing braces") << QByteArray(R"({\rtf1 a{\b b{\i c)") << u"abc"_qs;
        QTest::newRow("cut in a control word") << QByteArray(R"({\rtf1 a\pa)") << u"a"_qs;
        // With no digit after it, the minus sign is not part of the control word and stays as
        // text.
        QTest::newRow("cut after a minus sign") << QByteArray(R"({\rtf1 a\fs-)") << u"a-"_qs;
        QTest::newRow("cut after a backslash") << QByteArray("{\\rtf1 a\\") << u"a"_qs;
        QTest::newRow("cut in a hex escape") << QByteArray(R"({\rtf1 a\'8)") << u"a"_qs;
        // An escape is given up at the first byte that is no hex digit, and that byte stays text:
        // \'zz leaves zz, and \'8y leaves y.
        QTest::newRow("bad hex escapes") << QByteArray(R"({\rtf1 a\'zzb\'8yc})") << u"azzbyc"_qs;
        QTest::newRow("cut after a lead byte")
            << QByteArray(R"({\rtf1\ansicpg932 a\'82)") << u"a"_qs;
        QTest::newRow("cut after a raw lead byte")
            << QByteArray("{\\rtf1\\ansicpg932 a\x82") << u"a"_qs;
        QTest::newRow("cut in a skipped destination")
            << QByteArray(R"({\rtf1 a{\*\generator x)") << u"a"_qs;
        QTest::newRow("cut in the font table")
            << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 \'82)") << QString();
        QTest::newRow("huge numbers")
            << QByteArray(R"({\rtf1\fs99999999999999999999 a\cf-99999999999999 b)"
                          R"(\u99999999999 c\uc999999999 d\f-2147483649 e\ansicpg99999999999 f})")
            << u"ab\uFFFDdef"_qs;
        QTest::newRow("binary with a huge count")
            << QByteArray(R"({\rtf1 a\bin99999999999999 xyz})") << u"a"_qs;
        // A count below zero skips nothing, so xyz is read as text; used as it stands, it would
        // move the reading position backwards.
        QTest::newRow("binary with a negative count")
            << QByteArray(R"({\rtf1 a\bin-5 xyz})") << u"axyz"_qs;
        QTest::newRow("unknown code page")
            << QByteArray(R"({\rtf1\ansi\ansicpg12345 caf\'e9})") << u"café"_qs;
        // The input decides how deep groups nest, so a reader that called itself for each brace
        // could run out of stack here.
        QTest::newRow("100000 opening braces") << QByteArray(100000, '{') + "x" << u"x"_qs;
        QTest::newRow("100000 groups opened and closed")
            << QByteArray(100000, '{') + "\\b x" + QByteArray(100000, '}') + "y" << u"xy"_qs;
        // Braces count inside a skipped group too: the 5000 inner pairs must balance before the
        // outer closing brace ends the skip and the text is read again.
        QTest::newRow("deep groups in a skipped destination") << QByteArray(R"({\rtf1{\*\x)")
                + QByteArray(5000, '{') + "hidden" + QByteArray(5000, '}')
                + "}shown}" << u"shown"_qs;
    }
    void survivesMalformedInput()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);

        const QList<Run> runs = readRuns(rtf);
        QCOMPARE(joinedText(runs), text);
        // An upper bound for any input: a UTF-16 unit of text costs at least one byte of RTF, so a
        // longer result would hold text that the source does not.
        QVERIFY(joinedText(runs).size() <= rtf.size());
        for (const Run &run : runs)
            QVERIFY(!run.text.isEmpty());
    }

    // The column text is the whole document, fragment the exact text of one run, and format what
    // describe puts before that text. Rows that share a file look at different runs of it.
    void readsWordProcessorDocuments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("format");

        const QString html = u"Plain bold italic underline strike red big blue\n"
                             u"日本語のテキスト、ｶﾀｶﾅ。\n"_qs;
        const QString japanese = u"あいう赤い太字と斜体の下線、大きな取消線。\tﾀﾌﾞの後\n"
                                 u"二行目 <p> {波括弧} \\円記号\n"_qs;
        const QString wordpad = u"あいう Café ｱ𠮷 \nend\n"_qs;

        QTest::newRow("LibreOffice, from HTML: plain")
            << u"libreoffice-from-html.rtf"_qs << html << u"Plain "_qs
            << u"[---- auto 24 Liberation Serif]"_qs;
        QTest::newRow("LibreOffice, from HTML: bold")
            << u"libreoffice-from-html.rtf"_qs << html << u"bold"_qs
            << u"[b--- auto 24 Liberation Serif]"_qs;
        QTest::newRow("LibreOffice, from HTML: underline")
            << u"libreoffice-from-html.rtf"_qs << html << u"underline"_qs
            << u"[--u- auto 24 Liberation Serif]"_qs;
        QTest::newRow("LibreOffice, from HTML: big blue")
            << u"libreoffice-from-html.rtf"_qs << html << u"big blue"_qs
            << u"[---- #0000ff 36 Liberation Serif]"_qs;
        QTest::newRow("LibreOffice, from HTML: Japanese in green")
            << u"libreoffice-from-html.rtf"_qs << html << u"テキスト"_qs
            << u"[---- #008000 21 Noto Sans CJK JP]"_qs;
        QTest::newRow("LibreOffice, Japanese: red bold")
            << u"libreoffice-japanese.rtf"_qs << japanese << u"赤い太字"_qs
            << u"[b--- #c00000 21 Noto Sans CJK JP]"_qs;
        QTest::newRow("LibreOffice, Japanese: italic underline")
            << u"libreoffice-japanese.rtf"_qs << japanese << u"斜体の下線"_qs
            << u"[-iu- auto 21 Noto Sans CJK JP]"_qs;
        QTest::newRow("LibreOffice, Japanese: big strike")
            << u"libreoffice-japanese.rtf"_qs << japanese << u"大きな取消線"_qs
            << u"[---s #0070c0 32 Noto Sans CJK JP]"_qs;
        QTest::newRow("LibreOffice, Japanese: Latin text with escapes")
            << u"libreoffice-japanese.rtf"_qs << japanese << u"二行目 <p> {波括弧} \\円記号"_qs
            << u"[---- auto 21 Noto Sans CJK JP]"_qs;
        // Written by hand in the form WordPad gives: code page 932 fonts,
        // \'hh pairs, \u with negative numbers, a generator and a picture.
        QTest::newRow("hand-written WordPad: cp932 font")
            << u"handwritten-wordpad.rtf"_qs << wordpad << u"あい"_qs
            << u"[---- auto 22 ＭＳ ゴシック]"_qs;
        QTest::newRow("hand-written WordPad: red bold")
            << u"handwritten-wordpad.rtf"_qs << wordpad << u"う"_qs
            << u"[b--- #ff0000 22 ＭＳ ゴシック]"_qs;
        // The fragment ends with the line feed, as the paragraph break takes the format of the
        // text before it and joins that run.
        QTest::newRow("hand-written WordPad: Latin font, unicode, picture skipped")
            << u"handwritten-wordpad.rtf"_qs << wordpad << u"Café ｱ𠮷 \n"_qs
            << u"[---- auto 22 Calibri]"_qs;
        QTest::newRow("hand-written WordPad: green italic")
            << u"handwritten-wordpad.rtf"_qs << wordpad << u"end"_qs
            << u"[-i-- #00b050 22 Calibri]"_qs;
    }
    void readsWordProcessorDocuments()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, fragment);
        QFETCH(QString, format);

        const QList<Run> runs = readRuns(readFixture(file));
        QCOMPARE(joinedText(runs), text);
        // The whole run must equal the fragment, so one that the reader splits, or merges with a
        // neighbour, is not found. The first match is taken, so a fragment should be unique in its
        // file.
        const auto run = std::find_if(runs.cbegin(), runs.cend(),
                                      [&](const Run &r) { return r.text == fragment; });
        QVERIFY2(run != runs.cend(), qPrintable(describe(runs)));
        QCOMPARE(describe({ *run }), format + fragment);
    }
};

QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
