/*
 * Checks the code page 932 codec in both directions, strict and lenient. Tables of single
 * characters pin down the mapping where encoders disagree, and sweeps over all codes and the Basic
 * Multilingual Plane check that the UTF-16 and UTF-8 routes agree. Random text then compares the
 * fast UTF-8 encoder with encodeOneByOne, a slow one that takes one character at a time. That
 * reference asks Cp932 itself for codes, so it checks how the input is split and where it is
 * refused, not the mapping, which rests on the tables. The tests share no state and can run alone.
 */
#include "Cp932.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>
#include <algorithm>

namespace {

QByteArray bytesOf(quint16 code)
{
    // A code up to 0xFF is one byte; a larger one is written lead byte first, so 0x82A0 becomes 82
    // A0.
    if (code <= 0xFF)
        return QByteArray(1, char(code));
    return QByteArray(1, char(code >> 8)) + char(code & 0xFF);
}

// The pairs whose character is written with another code: the NEC-selected
// IBM rows ED/EE, the IBM codes of NEC row 13 characters, and the NEC row 13
// codes of JIS X 0208 characters.
bool isDuplicateCode(int code)
{
    // Both ends are included. 0x8793 falls between two ranges because its character has no other
    // code, and 0xFA55 lies just past the range ending in FA54. The ED40 to EEFC range also spans
    // values that are no valid pair, so callers must rule those out first.
    static const std::pair<int, int> ranges[] = {
        { 0x8790, 0x8792 }, { 0x8795, 0x8797 }, { 0x879A, 0x879C },
        { 0xED40, 0xEEFC }, { 0xFA4A, 0xFA54 }, { 0xFA58, 0xFA5B },
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [&](auto r) { return code >= r.first && code <= r.second; });
}

// What Cp932::fromUtf8 and firstUnencodableInUtf8 give, a character at a
// time through the table: the bytes, or the offset of the first character
// it cannot hold or of the first bytes that start no UTF-8 character.
struct Encoded
{
    // One of the two is set, never both. Empty input gives empty bytes, not a refusal.
    std::optional<QByteArray> bytes;
    std::optional<qsizetype> refused;
};

Encoded encodeOneByOne(QByteArrayView utf8)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < utf8.size();) {
        const uchar lead = uchar(utf8[i]);
        // Length 0 marks a byte that cannot start a character: a continuation byte 80 to BF, C0
        // and C1, which could only begin overlong forms, and F5 upwards, which would pass
        // U+10FFFF.
        const int length = lead < 0x80     ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        // Tested before the continuation bytes are read, so the loop below stays inside the input.
        // In "ab\xE3\x81" the lead at 2 wants three bytes, 2 + 3 exceeds 4, and offset 2 is
        // refused.
        if (length == 0 || i + length > utf8.size())
            return { std::nullopt, i };
        // The shifted mask keeps the payload bits of the lead byte: 1F for two bytes, 0F for
        // three, 07 for four. For E3 81 82 the value goes 3, then 0xC1, then 0x3042, which is あ.
        char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            // The offset given is that of the lead byte, not of the byte that breaks the sequence.
            if ((uchar(utf8[i + k]) & 0xC0) != 0x80)
                return { std::nullopt, i };
            ch = ch << 6 | (uchar(utf8[i + k]) & 0x3F);
        }
        // E0 81 81 would decode to 0x41, a letter the table holds, so overlong forms need the
        // explicit test. Surrogates do not: ED A0 80 gives 0xD800, for which byteCount is 0.
        if ((length == 3 && ch < 0x800) || Cp932::byteCount(ch) == 0)
            return { std::nullopt, i };
        bytes += bytesOf(Cp932::code(ch));
        i += length;
    }
    return { bytes, std::nullopt };
}

// UTF-8 of mostly kana and kanji, which are read two at a time, among what
// breaks the pair: ASCII, half-width katakana (three bytes in UTF-8, one in
// code page 932), two-byte characters, and now and then what it cannot hold
// or what is no UTF-8.
QByteArray randomUtf8(QRandomGenerator &random)
{
    static const QList<QByteArray> held = {
        u"あ"_qs.toUtf8(),
        u"漢"_qs.toUtf8(),
        u"。"_qs.toUtf8(),
        u"ｶ"_qs.toUtf8(),
        u"§"_qs.toUtf8(),
        u""_qs.toUtf8(),
        "a",
        "<p>",
    };
    // Characters the table lacks stand beside malformed bytes: a stray continuation byte, a
    // cut-off sequence, an overlong form and a surrogate.
    static const QList<QByteArray> refused = {
        u"한"_qs.toUtf8(),     u"é"_qs.toUtf8(), u"😀"_qs.toUtf8(),
        u"\uFFFD"_qs.toUtf8(), "\x80",           "\xE3\x81",
        "\xE0\x80\x80",        "\xED\xA0\x80",   "\xC0\xAF",
    };
    QByteArray utf8;
    while (utf8.size() < 120) {
        // Encoding stops at the first refusal, so anything after it goes untested. One pick in
        // forty keeps most of the text ahead of it; the other picks repeat a piece one to five
        // times, the upper bound being exclusive.
        if (random.bounded(40) == 0)
            utf8 += refused[random.bounded(refused.size())];
        else
            utf8 += held[random.bounded(held.size())].repeated(random.bounded(1, 6));
    }
    return utf8;
}

} // namespace

class TestCp932 : public QObject
{
    Q_OBJECT

private slots:
    void knownCodes_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("encoded");

        QTest::newRow("ascii a") << u"a"_qs << 1 << 0x61 << QByteArray("a");
        QTest::newRow("hiragana a") << u"あ"_qs << 2 << 0x82A0 << QByteArray("\x82\xA0");
        QTest::newRow("half-width e") << u"ｴ"_qs << 1 << 0xB4 << QByteArray("\xB4");
        QTest::newRow("wave dash (full-width tilde)")
            << u"～"_qs << 2 << 0x8160 << QByteArray("\x81\x60");
        QTest::newRow("circled one (NEC row 13)")
            << u"①"_qs << 2 << 0x8740 << QByteArray("\x87\x40");
        QTest::newRow("backslash") << u"\\"_qs << 1 << 0x5C << QByteArray("\\");
        QTest::newRow("last JIS X 0208 kanji") << u"熙"_qs << 2 << 0xEAA4 << QByteArray("\xEA\xA4");
    }
    void knownCodes()
    {
        QFETCH(QString, character);
        QFETCH(int, bytes);
        QFETCH(int, code);
        QFETCH(QByteArray, encoded);

        // Taken as a whole code point, as byteCount and code expect, not as a UTF-16 unit.
        const char32_t ch = character.toUcs4().at(0);
        QCOMPARE(Cp932::byteCount(ch), bytes);
        QCOMPARE(int(Cp932::code(ch)), code);
        QCOMPARE(Cp932::encode(character), encoded);
        QCOMPARE(Cp932::decode(encoded), character);
        // An empty optional means that nothing was refused; offset 0 would be a refusal at the
        // start.
        QVERIFY(!Cp932::firstUnencodable(character));
        QVERIFY(!Cp932::firstUndecodable(encoded));
    }

    // The codes where Windows' own conversions differ from ICU's, from
    // Python's cp932 encoder, or from plain Shift_JIS.
    void readsAsWindowsDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("character");

        QTest::newRow("1A stays a control code") << QByteArray("\x1A") << 0x001A;
        QTest::newRow("1C stays a control code") << QByteArray("\x1C") << 0x001C;
        QTest::newRow("7F stays a control code") << QByteArray("\x7F") << 0x007F;
        QTest::newRow("80") << QByteArray("\x80") << 0x0080;
        // A0, FD and FF are no characters of their own and map into the private use area, so they
        // can be written back unchanged.
        QTest::newRow("A0") << QByteArray("\xA0") << 0xF8F0;
        QTest::newRow("A1, first half-width katakana") << QByteArray("\xA1") << 0xFF61;
        // The half-width katakana run in step with their bytes: DF is 0x3E past A1, and 0xFF61 +
        // 0x3E is 0xFF9F.
        QTest::newRow("DF, last half-width katakana") << QByteArray("\xDF") << 0xFF9F;
        QTest::newRow("FD") << QByteArray("\xFD") << 0xF8F1;
        QTest::newRow("FF") << QByteArray("\xFF") << 0xF8F3;
        QTest::newRow("815F full-width backslash") << QByteArray("\x81\x5F") << 0xFF3C;
        QTest::newRow("8160 full-width tilde") << QByteArray("\x81\x60") << 0xFF5E;
        QTest::newRow("817C full-width hyphen-minus") << QByteArray("\x81\x7C") << 0xFF0D;
        QTest::newRow("81CA not sign") << QByteArray("\x81\xCA") << 0xFFE2;
        QTest::newRow("8754 roman one, NEC") << QByteArray("\x87\x54") << 0x2160;
        QTest::newRow("8790 approximately equal, NEC") << QByteArray("\x87\x90") << 0x2252;
        QTest::newRow("879A because, NEC") << QByteArray("\x87\x9A") << 0x2235;
        // ED40 and FA5C both read as U+7E8A; on writing, FA5C is the one chosen.
        QTest::newRow("ED40 NEC-selected IBM kanji") << QByteArray("\xED\x40") << 0x7E8A;
        QTest::newRow("EEEF NEC-selected small roman one") << QByteArray("\xEE\xEF") << 0x2170;
        QTest::newRow("EEF9 NEC-selected not sign") << QByteArray("\xEE\xF9") << 0xFFE2;
        QTest::newRow("FA40 IBM small roman one") << QByteArray("\xFA\x40") << 0x2170;
        QTest::newRow("FA4A IBM roman one") << QByteArray("\xFA\x4A") << 0x2160;
        QTest::newRow("FA54 IBM not sign") << QByteArray("\xFA\x54") << 0xFFE2;
        QTest::newRow("FA5B IBM because") << QByteArray("\xFA\x5B") << 0x2235;
        QTest::newRow("FA5C IBM kanji") << QByteArray("\xFA\x5C") << 0x7E8A;
        QTest::newRow("FC4B last IBM kanji") << QByteArray("\xFC\x4B") << 0x9ED1;
        QTest::newRow("F040 first user-defined") << QByteArray("\xF0\x40") << 0xE000;
        // Trail bytes 40 to 7E give 63 characters and 7F is skipped, so 80 continues at 0xE000 +
        // 63 = 0xE03F.
        QTest::newRow("F080 user-defined after the 7F gap") << QByteArray("\xF0\x80") << 0xE03F;
        // A lead byte has 188 trail bytes and F0 to F9 are ten lead bytes, so the last character
        // is 0xE000 + 1879 = 0xE757.
        QTest::newRow("F9FC last user-defined") << QByteArray("\xF9\xFC") << 0xE757;
    }
    void readsAsWindowsDoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, character);

        QCOMPARE(Cp932::decode(bytes), QString(QChar(character)));
        QCOMPARE(Cp932::toUtf8(bytes), QString(QChar(character)).toUtf8());
        QVERIFY(!Cp932::firstUndecodable(bytes));
    }

    // Trail bytes from 40 to 7E look like ASCII, and runs of ASCII are read
    // eight bytes at a time.
    void asciiRunsAndPairsWithAsciiTrailBytesReadApart()
    {
        // The first pair starts at offset 10, not at a multiple of eight, and its trail byte 5F is
        // an ASCII underscore. The literal is split after the escapes because a hex escape
        // swallows any hex digits that follow it.
        const QByteArray bytes = "abcdefghij\x81\x5F"
                                 "0123456789\xFA\x40\x81\x60"
                                 "ABCDEFGH";
        const QString text = u"abcdefghij＼0123456789ⅰ～ABCDEFGH"_qs;
        QCOMPARE(Cp932::decode(bytes), text);
        QCOMPARE(Cp932::toUtf8(bytes), text.toUtf8());
        QVERIFY(!Cp932::firstUndecodable(bytes));
        // A lone lead byte added at the end is reported at its own offset, which is the former
        // length.
        QCOMPARE(Cp932::firstUndecodable(bytes + "\x82"), bytes.size());
    }

    void writesAsWindowsDoes_data()
    {
        QTest::addColumn<int>("character");
        QTest::addColumn<int>("code");

        QTest::newRow("U+001A") << 0x001A << 0x1A;
        QTest::newRow("U+007F") << 0x007F << 0x7F;
        QTest::newRow("U+0080") << 0x0080 << 0x80;
        QTest::newRow("U+F8F0") << 0xF8F0 << 0xA0;
        QTest::newRow("U+F8F3") << 0xF8F3 << 0xFF;
        // NEC row 13 characters that JIS X 0208 also holds take the JIS code.
        QTest::newRow("approximately equal") << 0x2252 << 0x81E0;
        QTest::newRow("identical to") << 0x2261 << 0x81DF;
        QTest::newRow("integral") << 0x222B << 0x81E7;
        QTest::newRow("square root") << 0x221A << 0x81E3;
        QTest::newRow("up tack") << 0x22A5 << 0x81DB;
        QTest::newRow("angle") << 0x2220 << 0x81DA;
        QTest::newRow("intersection") << 0x2229 << 0x81BF;
        QTest::newRow("union") << 0x222A << 0x81BE;
        QTest::newRow("because (also FA5B)") << 0x2235 << 0x81E6;
        QTest::newRow("not sign (also FA54, EEF9)") << 0xFFE2 << 0x81CA;
        // Characters only NEC row 13 holds.
        QTest::newRow("contour integral") << 0x222E << 0x8793;
        QTest::newRow("right angle") << 0x221F << 0x8798;
        QTest::newRow("right triangle") << 0x22BF << 0x8799;
        // In NEC row 13 and the IBM extensions: the NEC code.
        QTest::newRow("roman one") << 0x2160 << 0x8754;
        QTest::newRow("roman ten") << 0x2169 << 0x875D;
        QTest::newRow("numero") << 0x2116 << 0x8782;
        QTest::newRow("telephone") << 0x2121 << 0x8784;
        QTest::newRow("parenthesized stock") << 0x3231 << 0x878A;
        // In the IBM extensions and the NEC-selected rows: the IBM code.
        QTest::newRow("small roman one") << 0x2170 << 0xFA40;
        QTest::newRow("small roman ten") << 0x2179 << 0xFA49;
        QTest::newRow("broken bar") << 0xFFE4 << 0xFA55;
        QTest::newRow("full-width apostrophe") << 0xFF07 << 0xFA56;
        QTest::newRow("full-width quotation mark") << 0xFF02 << 0xFA57;
        QTest::newRow("IBM kanji") << 0x7E8A << 0xFA5C;
        QTest::newRow("last IBM kanji") << 0x9ED1 << 0xFC4B;
        QTest::newRow("first user-defined") << 0xE000 << 0xF040;
        QTest::newRow("last user-defined") << 0xE757 << 0xF9FC;
    }
    void writesAsWindowsDoes()
    {
        QFETCH(int, character);
        QFETCH(int, code);

        QCOMPARE(int(Cp932::code(char32_t(character))), code);
        // Wants the bytes in lead, trail order, besides the number checked above.
        QCOMPARE(Cp932::encode(QString(QChar(character))), bytesOf(quint16(code)));
    }

    void everyCodeReadsBackAsItself()
    {
        for (int byte = 0; byte < 0x100; ++byte) {
            // A lead byte is no complete character alone; it is covered by the pairs below.
            if (Cp932::isLeadByte(uchar(byte)))
                continue;
            const QByteArray bytes(1, char(byte));
            QCOMPARE(Cp932::encode(Cp932::decode(bytes)), bytes);
        }
        // Counted so that the sweep cannot pass by skipping: if firstUndecodable refused valid
        // pairs, the total of 9604 would not be reached. The last term, 1880, is ten lead bytes
        // times 188 trail bytes.
        int pairs = 0;
        for (int code = 0x8140; code <= 0xFCFC; ++code) {
            const QByteArray bytes = bytesOf(quint16(code));
            // The lead byte test is needed as well: B1 41 decodes without error, but as two
            // one-byte characters, ｱ and A, and would be counted as a pair.
            if (!Cp932::isLeadByte(uchar(bytes[0])) || Cp932::firstUndecodable(bytes))
                continue;
            ++pairs;
            const QByteArray back = Cp932::encode(Cp932::decode(bytes));
            // A duplicate has to come back as another code, so a wrong entry in the list of ranges
            // fails as surely as a missing one.
            if (isDuplicateCode(code))
                QVERIFY2(back != bytes, qPrintable(QString::number(code, 16)));
            else
                QVERIFY2(back == bytes, qPrintable(QString::number(code, 16)));
        }
        // JIS X 0208, NEC row 13, the NEC-selected and IBM rows, the
        // user-defined area.
        QCOMPARE(pairs, 6879 + 83 + 374 + 388 + 1880);
    }

    void everyCodeGoesStraightToTheSameUtf8()
    {
        // All valid codes in one buffer, so that passing from one kind of character to the next is
        // tested along with the characters.
        QByteArray all;
        for (int byte = 0; byte < 0x100; ++byte) {
            if (!Cp932::isLeadByte(uchar(byte)))
                all += char(byte);
        }
        for (int code = 0x8140; code <= 0xFCFC; ++code) {
            const QByteArray bytes = bytesOf(quint16(code));
            if (Cp932::isLeadByte(uchar(bytes[0])) && !Cp932::firstUndecodable(bytes))
                all += bytes;
        }
        QCOMPARE(Cp932::toUtf8(all), Cp932::decode(all).toUtf8());
        // Three bytes of room for each input byte is the worst case: a half-width katakana is one
        // byte here and three in UTF-8, while a pair also gives three at most.
        QByteArray utf8(3 * all.size(), Qt::Uninitialized);
        // decodeToUtf8 returns the position after the last byte it wrote, so the difference is the
        // length to keep.
        utf8.truncate(Cp932::decodeToUtf8(all, utf8.data()) - utf8.constData());
        QCOMPARE(utf8, Cp932::decode(all).toUtf8());
    }

    // Every character of the Basic Multilingual Plane, one, two and three
    // bytes long in UTF-8, is written from UTF-8 as from UTF-16.
    void utf8IsWrittenAsUtf16Is()
    {
        QString held;
        // U+0000 is left out here and covered by asciiIsWrittenAsTheTableSays.
        for (char32_t ch = 1; ch < 0x10000; ++ch) {
            if (Cp932::byteCount(ch) > 0)
                held += QChar(char16_t(ch));
        }
        QCOMPARE(Cp932::fromUtf8(held.toUtf8()), std::optional(Cp932::encode(held)));
    }

    void utf8ItCannotHoldIsRefusedAtItsOffset_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<qsizetype>("offset");

        // Offsets count UTF-8 bytes: あ takes three, so the emoji starts at 3, though it is the
        // second character.
        QTest::newRow("emoji after kana") << u"あ😀"_qs.toUtf8() << qsizetype(3);
        QTest::newRow("hangul beside kana, read two at a time")
            << u"あ한ab"_qs.toUtf8() << qsizetype(3);
        QTest::newRow("e acute") << u"café"_qs.toUtf8() << qsizetype(3);
        QTest::newRow("replacement character") << u"a\uFFFD"_qs.toUtf8() << qsizetype(1);
        QTest::newRow("noncharacter U+FFFF") << u"ab\uFFFF"_qs.toUtf8() << qsizetype(2);
        QTest::newRow("cut off at the end") << QByteArray("ab\xE3\x81") << qsizetype(2);
        QTest::newRow("stray continuation byte") << QByteArray("a\x82") << qsizetype(1);
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << qsizetype(1);
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x81\x81") << qsizetype(0);
        QTest::newRow("encoded surrogate") << QByteArray("x\xED\xA0\x80") << qsizetype(1);
        // The literal is split because a is a hex digit and would be read as part of the escape.
        // The letter is no continuation byte, so the refusal falls on the lead byte at 0.
        QTest::newRow("lead byte before ASCII") << QByteArray("\xE3\x81"
                                                              "a")
                                                << qsizetype(0);
    }
    void utf8ItCannotHoldIsRefusedAtItsOffset()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(qsizetype, offset);

        QCOMPARE(Cp932::fromUtf8(utf8), std::nullopt);
        QCOMPARE(Cp932::firstUnencodableInUtf8(utf8), std::optional(offset));
    }

    // Every prefix, so that a character is cut at the end, at eight offsets
    // for the eight bytes that the pairs and the ASCII runs are read by.
    void utf8IsWrittenAsOneByOne()
    {
        for (quint32 seed = 1; seed <= 200; ++seed) {
            // A fixed seed gives the same text on each run, so the seed in a failure message is
            // enough to repeat it.
            QRandomGenerator random(seed);
            const QByteArray text = randomUtf8(random);
            // Zero to seven ASCII letters in front move the text through the positions of an
            // eight-byte block.
            for (int shift = 0; shift < 8; ++shift) {
                // The bound is inclusive, so the uncut text is tested too, and length 0 leaves
                // just the letters in front.
                for (qsizetype length = 0; length <= text.size(); ++length) {
                    const QByteArray utf8 = QByteArray(shift, 'a') + text.first(length);
                    const Encoded expected = encodeOneByOne(utf8);
                    const QString where
                        = u"seed %1, shift %2, length %3"_qs.arg(seed).arg(shift).arg(length);
                    QVERIFY2(Cp932::fromUtf8(utf8) == expected.bytes, qPrintable(where));
                    QVERIFY2(Cp932::firstUnencodableInUtf8(utf8) == expected.refused,
                             qPrintable(where));
                }
            }
        }
    }

    void charactersItCannotHoldAreSaidSo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("position");

        QTest::newRow("emoji") << u"ab😀"_qs << qsizetype(2);
        QTest::newRow("e acute") << u"café"_qs << qsizetype(3);
        // The pair 8160 reads as U+FF5E, the full-width tilde. U+301C looks alike but has no code,
        // so it is refused and not quietly replaced.
        QTest::newRow("unicode wave dash") << u"\u301C"_qs << qsizetype(0);
        // Positions count UTF-16 units here: the hangul is at 1, where the UTF-8 test with the
        // same beginning expects 3.
        QTest::newRow("hangul") << u"あ한"_qs << qsizetype(1);
        // Other tables write these as codes that read back as another character.
        QTest::newRow("cent sign") << u"\u00A2"_qs << qsizetype(0);
        QTest::newRow("Latin-1 not sign") << u"x\u00AC"_qs << qsizetype(1);
        // The pair 817C belongs to U+FF0D, so writing the minus sign with it would read back as a
        // different character.
        QTest::newRow("minus sign") << u"\u2212"_qs << qsizetype(0);
        QTest::newRow("yen sign") << u"\u00A5"_qs << qsizetype(0);
        QTest::newRow("past the user-defined area") << u"\uE758"_qs << qsizetype(0);
        QTest::newRow("replacement character") << u"a\uFFFD"_qs << qsizetype(1);
        QTest::newRow("lone high surrogate") << u"a\xD842"_qs << qsizetype(1);
    }
    void charactersItCannotHoldAreSaidSo()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, position);

        QCOMPARE(Cp932::firstUnencodable(text), position);
        // Cutting at the position first makes the refused character the first code point, and
        // toUcs4 joins an emoji's two units into one. A lone surrogate becomes U+FFFD, which has
        // no code either.
        const char32_t ch = QStringView(text).mid(position).toUcs4().at(0);
        QCOMPARE(Cp932::byteCount(ch), 0);
    }

    // The encoder writes ASCII without the table: the table must agree.
    void asciiIsWrittenAsTheTableSays()
    {
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            const QByteArray expected = bytesOf(Cp932::code(unit));
            // The explicit length matters for U+0000, which would end a string that is measured by
            // its terminator.
            QCOMPARE(Cp932::encode(QStringView(&unit, 1)), expected);
            QCOMPARE(Cp932::fromUtf8(QByteArray(1, char(unit))), std::optional(expected));
        }
    }

    void unencodableCharacterBecomesOneQuestionMark()
    {
        // The emoji is two UTF-16 units but is replaced as one character, hence a single question
        // mark.
        QCOMPARE(Cp932::encode(u"x😀y"), QByteArray("x?y"));
    }

    void bytesThatStartNoCharacterAreReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("offset");
        QTest::addColumn<QString>("lenient");

        // 7F cannot be a trail byte, so only the lead byte 81 is replaced and 7F is read again as
        // a character of its own. The lone 80 before it is valid, which puts the first error at 3.
        QTest::newRow("80 reads, the pair 81 7F does not")
            << QByteArray("\x61\x80\x62\x81\x7F\x63") << qsizetype(3)
            << u"a\u0080b\uFFFD\u007Fc"_qs;
        QTest::newRow("lead byte at the end")
            << QByteArray("a\x82") << qsizetype(1) << u"a\uFFFD"_qs;
        QTest::newRow("lead byte before a line feed")
            << QByteArray("\x82\na") << qsizetype(0) << u"\uFFFD\na"_qs;
        QTest::newRow("lead byte before FD, which is no trail byte")
            << QByteArray("\x81\xFD") << qsizetype(0) << u"\uFFFD\uF8F1"_qs;
        // AD can be a trail byte, so the unassigned pair is replaced as a unit, by one U+FFFD and
        // not two.
        QTest::newRow("unassigned pair in row 2, skipped whole") << QByteArray("\x81\xAD"
                                                                               "a")
                                                                 << qsizetype(0) << u"\uFFFDa"_qs;
        QTest::newRow("unassigned rows 9-12")
            << QByteArray("\x85\x40") << qsizetype(0) << u"\uFFFD"_qs;
        QTest::newRow("unassigned row EF")
            << QByteArray("\xEF\x40") << qsizetype(0) << u"\uFFFD"_qs;
        QTest::newRow("past the last IBM kanji")
            << QByteArray("\x82\xA0\xFC\x4C") << qsizetype(2) << u"あ\uFFFD"_qs;
        // The offset names the first bad pair only, while lenient decoding goes on and replaces
        // both.
        QTest::newRow("the first of two")
            << QByteArray("\x82\xA0\xFC\xFC\x85\x40") << qsizetype(2) << u"あ\uFFFD\uFFFD"_qs;
    }
    void bytesThatStartNoCharacterAreReported()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, offset);
        QFETCH(QString, lenient);

        QCOMPARE(Cp932::firstUndecodable(bytes), offset);
        // The strict conversion gives no result at all for such input, where decode and
        // decodeToUtf8 carry on with replacement characters.
        QCOMPARE(Cp932::toUtf8(bytes), std::nullopt);
        const QString decoded = Cp932::decode(bytes);
        QCOMPARE(decoded, lenient);
        // U+FFFD takes three bytes in UTF-8, so a single bad byte can fill its whole share of the
        // buffer.
        QByteArray utf8(3 * bytes.size(), Qt::Uninitialized);
        utf8.truncate(Cp932::decodeToUtf8(bytes, utf8.data()) - utf8.constData());
        QCOMPARE(utf8, lenient.toUtf8());
        // What stands for the bad bytes cannot be saved as code page 932.
        QCOMPARE(Cp932::firstUnencodable(decoded), decoded.indexOf(u'\uFFFD'));
    }

    // Run with ICU's converters hidden (see tests/icu-hidden), the table
    // must be all the codec needs.
    void icuIsHiddenWhenPreloaded()
    {
        if (!qEnvironmentVariableIsSet("ZELK_ICU_HIDDEN"))
            QSKIP("ICU is not hidden in this run");
        // Confirms that the hiding works: if Qt still found these converters, the decode below
        // would not show that the codec does without them.
        QVERIFY(!QStringDecoder("windows-31j").isValid());
        QVERIFY(!QStringDecoder("Shift_JIS").isValid());
        QCOMPARE(Cp932::decode("\x82\xA0\xFA\x40"), u"あ\u2170"_qs);
    }
};

// The codec needs neither an event loop nor a window system, so no application object is created.
QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"
