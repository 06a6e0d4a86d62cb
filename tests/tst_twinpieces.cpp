#include "StyleTable.h"
#include "TwinPieces.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

constexpr long kPiece = TwinPieces::kPieceBytes;

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// Characters no font shapes with their neighbours.
bool isDrawnAlone(char32_t ch)
{
    return (ch >= 0x20 && ch < 0x7F)
        || (ch >= 0x3000 && ch <= 0x30FF && !(ch >= 0x302A && ch <= 0x302F) && ch != 0x3099
            && ch != 0x309A)
        || (ch >= 0x3400 && ch <= 0x9FFF) || (ch >= 0xFF00 && ch <= 0xFFEF);
}

// What TwinPieces::cut does, a byte and a piece at a time: a run of the text
// or the tag style longer than a piece is cut into pieces that end after a
// space, an ideographic comma or full stop, or between two characters drawn
// alone, else once a piece's bytes and the rest of their character are in;
// every second piece of a run takes the style's twin.
QByteArray cutOneByOne(const QByteArray &utf8, QByteArray styles)
{
    // Per byte: a character drawn alone ends after it, or starts at it.
    QList<bool> endsAlone(utf8.size());
    QList<bool> startsAlone(utf8.size());
    for (qsizetype at = 0; at < utf8.size();) {
        qsizetype next = at + 1;
        while (next < utf8.size() && isContinuation(utf8[next]))
            ++next;
        const bool alone = isDrawnAlone(QString::fromUtf8(utf8.mid(at, next - at)).toUcs4()[0]);
        startsAlone[at] = alone;
        endsAlone[next - 1] = alone;
        at = next;
    }
    const auto endsPiece = [&](qsizetype piece, qsizetype end) {
        const QByteArrayView bytes = QByteArrayView(utf8).sliced(piece, end - piece);
        return bytes.endsWith(' ') || bytes.endsWith("\u3001") || bytes.endsWith("\u3002")
            || (endsAlone[end - 1] && end < utf8.size() && startsAlone[end]);
    };
    for (qsizetype run = 0; run < styles.size();) {
        qsizetype runEnd = run + 1;
        while (runEnd < styles.size() && styles[runEnd] == styles[run])
            ++runEnd;
        const bool cut = runEnd - run > kPiece && uchar(styles[run]) < StyleTable::kTwinOffset;
        bool twin = false;
        for (qsizetype piece = run; cut && piece < runEnd; twin = !twin) {
            qsizetype end = piece + 1;
            while (end < runEnd && end - piece < kPiece && !endsPiece(piece, end))
                ++end;
            if (end - piece == kPiece) {
                while (end < runEnd && isContinuation(utf8[end]))
                    ++end;
            }
            for (qsizetype i = piece; twin && i < end; ++i)
                styles[i] = char(styles[i] + StyleTable::kTwinOffset);
            piece = end;
        }
        run = runEnd;
    }
    return styles;
}

// Characters of every kind the cut tells apart: drawn alone or not, breaks,
// one to four bytes long, and marks beside the ranges drawn alone.
const QStringList kCharacters = {
    u" "_qs,      u"a"_qs,      u"<"_qs,      u"\t"_qs,     u"\n"_qs,     u"、"_qs,
    u"。"_qs,     u"あ"_qs,     u"漢"_qs,     u"\u3400"_qs, u"\u9FFF"_qs, u"\u3099"_qs,
    u"\u302A"_qs, u"\u3100"_qs, u"é"_qs,      u"😀"_qs,      u"ｶ"_qs,      u"\uFF00"_qs,
    u"\uFFEF"_qs, u"\uFFF0"_qs, u"\u2014"_qs, u"\u3001"_qs,
};

struct Styled
{
    QByteArray utf8;
    QByteArray styles;
    // Where each character starts, and the end.
    QList<qsizetype> boundaries;
};

// Random text with the style of each character: mostly long runs of the
// text or the tag style, now and then a pasted style, and stretches of one
// character as well as mixes.
Styled randomText(quint32 seed, int characters)
{
    QRandomGenerator random(seed);
    Styled text;
    char style = StyleTable::kTextStyle;
    while (text.boundaries.size() < characters) {
        const QByteArray utf8 = kCharacters[random.bounded(kCharacters.size())].toUtf8();
        const int repeat = random.bounded(3) == 0 ? random.bounded(1, 30) : 1;
        for (int i = 0; i < repeat; ++i) {
            if (random.bounded(12) == 0) {
                const int kind = random.bounded(5);
                style = char(kind < 2       ? StyleTable::kTextStyle
                                 : kind < 4 ? StyleTable::kTagStyle
                                            : StyleTable::kFirstFreeStyle + random.bounded(3));
            }
            text.boundaries.append(text.utf8.size());
            text.utf8 += utf8;
            text.styles += QByteArray(utf8.size(), style);
        }
    }
    text.boundaries.append(text.utf8.size());
    return text;
}

// Where the two first differ, for the failure's message.
QString firstDifference(const QByteArray &got, const QByteArray &expected)
{
    qsizetype at = 0;
    while (at < got.size() && got[at] == expected[at])
        ++at;
    return u"at byte %1: %2, expected %3"_qs.arg(at).arg(int(got[at])).arg(int(expected[at]));
}

} // namespace

class TestTwinPieces : public QObject
{
    Q_OBJECT

private slots:
    // Every length up to a few blocks of 64 bytes, each text at four
    // offsets, so that runs, pieces and characters end on every side of
    // the sixteen-byte vectors, the 64-bit masks and the end of the text.
    void cutsAsOneByOne_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("characters");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::addRow("seed %u", seed) << seed << 120;
        for (quint32 seed = 1000; seed <= 1003; ++seed)
            QTest::addRow("long, seed %u", seed) << seed << 4000;
    }
    void cutsAsOneByOne()
    {
        QFETCH(quint32, seed);
        QFETCH(int, characters);

        const Styled whole = randomText(seed, characters);
        const bool everyLength = characters <= 200;
        for (int shift = 0; shift < 4; ++shift) {
            const QByteArray utf8 = QByteArray(shift, 'x') + whole.utf8;
            const QByteArray styles
                = QByteArray(shift, char(StyleTable::kTextStyle)) + whole.styles;
            for (qsizetype i = everyLength ? 0 : whole.boundaries.size() - 1;
                 i < whole.boundaries.size(); ++i) {
                const qsizetype length = shift + whole.boundaries[i];
                const QByteArray text = utf8.first(length);
                const QByteArray expected = cutOneByOne(text, styles.first(length));
                QByteArray cut = styles.first(length);
                TwinPieces::cut(reinterpret_cast<const uchar *>(text.constData()), cut.data(),
                                long(length));
                if (cut != expected)
                    QFAIL(qPrintable(
                        u"seed %1, shift %2, length %3: %4"_qs.arg(seed).arg(shift).arg(length).arg(
                            firstDifference(cut, expected))));
            }
        }
    }

    // Runs at the limit, pieces that end inside a character, and long
    // stretches without a place to end, each in a run of its own.
    void cutsEdgeCasesAsOneByOne_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("a piece's length") << u"a"_qs.repeated(kPiece);
        QTest::newRow("a byte more") << u"a"_qs.repeated(kPiece + 1);
        QTest::newRow("ideographs, the limit on a character's end") << u"漢"_qs.repeated(40);
        QTest::newRow("limit inside a three-byte character") << "é" + u"漢"_qs.repeated(40);
        QTest::newRow("limit inside an emoji") << "a" + u"😀"_qs.repeated(40);
        QTest::newRow("marks that join nothing") << u"\u3099"_qs.repeated(100);
        QTest::newRow("full stop as the piece's last bytes")
            << u"漢"_qs.repeated(7) + u"。"_qs.repeated(30);
        QTest::newRow("spaces only") << u" "_qs.repeated(200);
        QTest::newRow("emoji only, past several blocks") << u"😀"_qs.repeated(200);
    }
    void cutsEdgeCasesAsOneByOne()
    {
        QFETCH(QString, text);

        for (const char style : { char(StyleTable::kTextStyle), char(StyleTable::kTagStyle) }) {
            for (const QByteArray &around :
                 { QByteArray(), QByteArray("<"), QByteArray(70, '<') }) {
                const QByteArray utf8 = around + text.toUtf8() + around;
                QByteArray styles = QByteArray(around.size(), char(style ^ 1))
                    + QByteArray(text.toUtf8().size(), style)
                    + QByteArray(around.size(), char(style ^ 1));
                const QByteArray expected = cutOneByOne(utf8, styles);
                TwinPieces::cut(reinterpret_cast<const uchar *>(utf8.constData()), styles.data(),
                                long(utf8.size()));
                if (styles != expected)
                    QFAIL(qPrintable(u"style %1, %2 bytes around: %3"_qs.arg(int(style))
                                         .arg(around.size())
                                         .arg(firstDifference(styles, expected))));
            }
        }
    }

    // Styles as digits: 0 text, 1 tag, 2 and 3 their twins. An inserted text
    // is cut at its characters' bounds, and its pieces join neither the piece
    // before nor the one after, where that can be.
    void insertedTextJoinsNoPieceBeside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("expected");
        const QString a30 = u"a"_qs.repeated(30);
        QTest::newRow("nothing beside") << u"abc"_qs << u"000"_qs << -1 << -1 << u"000"_qs;
        QTest::newRow("after the style") << u"abc"_qs << u"000"_qs << 0 << -1 << u"222"_qs;
        QTest::newRow("before the twin") << u"abc"_qs << u"000"_qs << -1 << 2 << u"000"_qs;
        QTest::newRow("before the style") << u"abc"_qs << u"000"_qs << 1 << 0 << u"222"_qs;
        QTest::newRow("between the style and its twin")
            << u"abc"_qs << u"000"_qs << 0 << 2 << u"200"_qs;
        QTest::newRow("between twins") << u"abc"_qs << u"000"_qs << 2 << 2 << u"000"_qs;
        QTest::newRow("tags inside") << u"a<b"_qs << u"010"_qs << 0 << 0 << u"212"_qs;
        QTest::newRow("longer than a piece")
            << a30 << u"0"_qs.repeated(30) << -1 << -1
            << u"0"_qs.repeated(kPiece) + u"2"_qs.repeated(30 - kPiece);
        QTest::newRow("longer than a piece, turned")
            << a30 << u"0"_qs.repeated(30) << 2 << 2
            << u"0"_qs.repeated(1) + u"2"_qs.repeated(kPiece - 1) + u"0"_qs.repeated(30 - kPiece);
        // 漢 is three bytes: the piece ends after the character the limit falls in.
        QTest::newRow("never inside a character")
            << u"a"_qs + u"漢"_qs.repeated(9) << u"0"_qs.repeated(28) << -1 << -1
            << u"0"_qs.repeated(kPiece + 1) + u"2"_qs.repeated(3);
        QTest::newRow("one character between both joins one")
            << u"a"_qs << u"0"_qs << 0 << 2 << u"2"_qs;
    }
    void insertedTextJoinsNoPieceBeside()
    {
        QFETCH(QString, text);
        QFETCH(QString, rule);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, expected);
        const QByteArray utf8 = text.toUtf8();
        QByteArray styles = rule.toLatin1();
        for (char &style : styles)
            style = char(style - '0');
        TwinPieces::cutInserted(reinterpret_cast<const uchar *>(utf8.constData()), styles.data(),
                                long(styles.size()), before, after);
        for (char &style : styles)
            style = char(style + '0');
        QCOMPARE(QString::fromLatin1(styles), expected);
    }
};

QTEST_GUILESS_MAIN(TestTwinPieces)
#include "tst_twinpieces.moc"
