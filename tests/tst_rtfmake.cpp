/*
 * Compares the RTF that RtfMake writes, byte for byte, with documents from expectedRtf. One set of
 * rows varies the two colors and leaves the text empty, so just the color table changes; the other
 * keeps black and red and varies the text and the tag set, so just the body changes. Each _data
 * slot fills the rows for the slot of the same name, so the column names and types must agree
 * between the two.
 */
#include "ExpectedRtf.h"
#include "RtfMake.h"

#include <QTest>

namespace {

// The text color is entry 0 and the tag color entry 1, with no empty entry before them, so runs
// select them with \cf0 and \cf1.
constexpr QByteArrayView kBlackAndRed = R"({\colortbl\red0\green0\blue0;\red255\green0\blue0;})";
const QString kHtmlTags = u"<>/=\"!"_qs;

} // namespace

class TestRtfMake : public QObject
{
    Q_OBJECT

private slots:
    void colorTableHoldsTextThenTagColor_data();
    void colorTableHoldsTextThenTagColor();
    void oneRunPerCharacter_data();
    void oneRunPerCharacter();
};

void TestRtfMake::colorTableHoldsTextThenTagColor_data()
{
    QTest::addColumn<Color>("textColor");
    QTest::addColumn<Color>("tagColor");
    QTest::addColumn<QByteArray>("colorTable");

    QTest::newRow("black and red") << Color(0) << Color(0x0000FF) << kBlackAndRed.toByteArray();
    QTest::newRow("pure blue and pure green")
        << Color(0xFF0000) << Color(0x00FF00)
        << QByteArray(R"({\colortbl\red0\green0\blue255;\red0\green255\blue0;})");
    // Red is the low byte of a Color: 0x123456 gives red 0x56 = 86, green 0x34 = 52 and blue 0x12
    // = 18.
    QTest::newRow("red in the low byte")
        << Color(0x123456) << Color(0xFFFFFF)
        << QByteArray(R"({\colortbl\red86\green52\blue18;\red255\green255\blue255;})");
}

void TestRtfMake::colorTableHoldsTextThenTagColor()
{
    QFETCH(Color, textColor);
    QFETCH(Color, tagColor);
    QFETCH(QByteArray, colorTable);

    QCOMPARE(RtfMake(u"", { textColor, tagColor, kHtmlTags }), expectedRtf(colorTable, ""));
}

// A run opens with \plain, font 2, 23 half points and \cf1 for a tag character or \cf0 for
// another; the space after it ends the control word and is not text.
void TestRtfMake::oneRunPerCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textTag");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty text") << u""_qs << u"<>"_qs << QByteArray();
    QTest::newRow("tag and text characters")
        << u"<p>"_qs << u"<>"_qs
        << QByteArray(R"(\plain\f2\fs23\cf1 <\plain\f2\fs23\cf0 p\plain\f2\fs23\cf1 >)");
    QTest::newRow("tag set is case-sensitive")
        << u"aA"_qs << u"a"_qs << QByteArray(R"(\plain\f2\fs23\cf1 a\plain\f2\fs23\cf0 A)");
    // The carriage return writes \par and opens no run. The line feed right after it gets a run
    // but no second \par, so the pair ends one paragraph, not two.
    QTest::newRow("carriage return and line feed") << u"a\r\nb"_qs << u"<>"_qs
                                                   << QByteArray("\\plain\\f2\\fs23\\cf0 a"
                                                                 "\r\\par "
                                                                 "\\plain\\f2\\fs23\\cf0 \n"
                                                                 "\\plain\\f2\\fs23\\cf0 b");
    QTest::newRow("bare line feeds end paragraphs") << u"\na\nb"_qs << u"<>"_qs
                                                    << QByteArray("\\plain\\f2\\fs23\\cf0 \n\\par "
                                                                  "\\plain\\f2\\fs23\\cf0 a"
                                                                  "\\plain\\f2\\fs23\\cf0 \n\\par "
                                                                  "\\plain\\f2\\fs23\\cf0 b");
    // Line feeds are looked up in the tag set, hence \cf1, while carriage returns carry no color.
    // The first line feed follows a carriage return and writes no \par; the second does.
    QTest::newRow("line feed in the tag set") << u"\r\r\n\n"_qs << u"\n"_qs
                                              << QByteArray("\r\\par "
                                                            "\r\\par "
                                                            "\\plain\\f2\\fs23\\cf1 \n"
                                                            "\\plain\\f2\\fs23\\cf1 \n\\par ");
    QTest::newRow("hiragana") << u"あ"_qs << u"<>"_qs
                              << QByteArray(R"(\plain\f2\fs23\cf0 \'82\'A0)");
    QTest::newRow("hexadecimal in upper case")
        << u"ー"_qs << u"<>"_qs << QByteArray(R"(\plain\f2\fs23\cf0 \'81\'5B)");
    // All three characters are in the tag set, yet they take \cf0: a character written as two
    // bytes is not colored as a tag.
    QTest::newRow("double-byte tag character keeps text color")
        << u"「あ」"_qs << u"「」あ"_qs
        << QByteArray(R"(\plain\f2\fs23\cf0 \'81\'75)"
                      R"(\plain\f2\fs23\cf0 \'82\'A0)"
                      R"(\plain\f2\fs23\cf0 \'81\'76)");
    QTest::newRow("braces escaped")
        << u"{x}"_qs << u"<>"_qs
        << QByteArray(R"(\plain\f2\fs23\cf0 \{\plain\f2\fs23\cf0 x\plain\f2\fs23\cf0 \})");
    QTest::newRow("braces as tag characters")
        << u"{x}"_qs << u"{}"_qs
        << QByteArray(R"(\plain\f2\fs23\cf1 \{\plain\f2\fs23\cf0 x\plain\f2\fs23\cf1 \})");
    QTest::newRow("backslash escaped")
        << u"\\"_qs << u"<>"_qs << QByteArray(R"(\plain\f2\fs23\cf0 \\)");
    QTest::newRow("half-width katakana as its raw byte")
        << u"ｴﾗｰ"_qs << u"<>"_qs
        << QByteArray("\\plain\\f2\\fs23\\cf0 \xB4"
                      "\\plain\\f2\\fs23\\cf0 \xD7"
                      "\\plain\\f2\\fs23\\cf0 \xB0");
    QTest::newRow("accented letter as unicode escape")
        << u"é"_qs << u"<>"_qs << QByteArray(R"(\plain\f2\fs23\cf0 \u233?)");
    QTest::newRow("unicode escape above 32767 is negative")
        << u"한"_qs << u"<>"_qs << QByteArray(R"(\plain\f2\fs23\cf0 \u-10916?)");
    QTest::newRow("emoji as two escapes in one run")
        << u"😀"_qs << u"<>"_qs << QByteArray(R"(\plain\f2\fs23\cf0 \u-10179?\u-8704?)");
    // Both emoji share the high surrogate -10179 and differ in the low one, so the tag set has to
    // be matched by whole pairs; matching single halves would color the second emoji too.
    QTest::newRow("emoji in the tag set takes tag color")
        << u"😀😁"_qs << u"<😀>"_qs
        << QByteArray(R"(\plain\f2\fs23\cf1 \u-10179?\u-8704?)"
                      R"(\plain\f2\fs23\cf0 \u-10179?\u-8703?)");
    QTest::newRow("long double-byte text")
        << u"あ"_qs.repeated(5000) << u"<>"_qs
        << QByteArray(R"(\plain\f2\fs23\cf0 \'82\'A0)").repeated(5000);
    QTest::newRow("lone surrogate at the end")
        << u"a"_qs + QChar(0xD83D) << u"<>"_qs
        << QByteArray(R"(\plain\f2\fs23\cf0 a\plain\f2\fs23\cf0 \u-10179?)");
}

void TestRtfMake::oneRunPerCharacter()
{
    QFETCH(QString, text);
    QFETCH(QString, textTag);
    QFETCH(QByteArray, body);

    // These two colors are the ones in kBlackAndRed and must change together with it.
    QCOMPARE(RtfMake(text, { 0, 0x0000FF, textTag }), expectedRtf(kBlackAndRed, body));
}

QTEST_APPLESS_MAIN(TestRtfMake)

#include "tst_rtfmake.moc"
