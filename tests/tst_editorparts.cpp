#include "LineBreakCopy.h"
#include "PositionMap.h"

#include <QRandomGenerator>
#include <QTest>
#include <bit>

namespace {

// The code units of UTF-8 bytes counted one byte at a time: one for every
// byte that is no continuation byte (10xxxxxx), one more for every byte
// that starts four (11110xxx and above).
long plainCodeUnits(const QByteArray &bytes)
{
    long units = 0;
    for (const char c : bytes)
        units += ((uchar(c) & 0xC0) != 0x80) + (uchar(c) >= 0xF0);
    return units;
}

long codeUnitsOf(const QByteArray &bytes)
{
    return PositionMap::codeUnitsOf(reinterpret_cast<const uchar *>(bytes.constData()),
                                    bytes.size());
}

QByteArray randomBytes(QRandomGenerator &random, qsizetype size)
{
    // Mostly the bytes UTF-8 is made of, so that runs of each kind occur.
    static const uchar kKinds[] = { 'a', 0x80, 0xBF, 0xC3, 0xE3, 0xF0, 0xF4, 0xFF };
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(2) ? kKinds[random.bounded(int(std::size(kKinds)))]
                                   : random.bounded(256));
    return bytes;
}

} // namespace

class TestEditorParts : public QObject
{
    Q_OBJECT

private slots:
    // A word's high bits are counted by a multiplication: every one of the
    // 256 patterns, against the processor's own count.
    void highBitsAreCountedInEveryPattern()
    {
        for (int pattern = 0; pattern < 256; ++pattern) {
            quint64 word = 0;
            for (int byte = 0; byte < 8; ++byte) {
                if (pattern & (1 << byte))
                    word |= quint64(0x80) << (8 * byte);
            }
            QCOMPARE(PositionMap::highBitsIn(word), std::popcount(unsigned(pattern)));
        }
    }

    void codeUnitsOfEdgeCasesAreThoseCountedByteByByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // Every length around a word and two, so that the tail loop and the
        // word loop each take their share.
        const QList<std::pair<const char *, QByteArray>> fills = {
            { "ASCII", "a" },
            { "continuation bytes", "\x80" },
            { "0xBF", "\xBF" },
            { "two-byte starts", "\xC3" },
            { "four-byte starts", "\xF0" },
            { "0xFF", "\xFF" },
            { "a four-byte character", "\xF0\x9F\x98\x80" },
            { "a three-byte character", "\xE3\x81\x82" },
        };
        for (const auto &[name, fill] : fills) {
            for (const int length : { 0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25 }) {
                QByteArray bytes;
                while (bytes.size() < length)
                    bytes += fill;
                bytes.truncate(length);
                QTest::addRow("%s, %d bytes", name, length) << bytes;
            }
        }
        // A four-byte character at every place across a word's edge.
        for (int at = 0; at < 16; ++at) {
            QTest::addRow("emoji at %d", at)
                << QByteArray(at, 'a') + "\xF0\x9F\x98\x80" + QByteArray(16 - at, 'b');
        }
    }
    void codeUnitsOfEdgeCasesAreThoseCountedByteByByte()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(codeUnitsOf(bytes), plainCodeUnits(bytes));
    }

    // From any start, not only one on a word's boundary, and any bytes at all.
    void codeUnitsOfRandomBytesAreThoseCountedByteByByte()
    {
        QRandomGenerator random(932);
        for (int round = 0; round < 2000; ++round) {
            const QByteArray bytes = randomBytes(random, random.bounded(200));
            const qsizetype from = bytes.isEmpty() ? 0 : random.bounded(int(bytes.size()));
            const QByteArray tail = bytes.sliced(from);
            QCOMPARE(codeUnitsOf(tail), plainCodeUnits(tail));
        }
    }

    // For text, the count is QString's own length.
    void codeUnitsOfTextAreItsQStringLength()
    {
        const QStringList pieces = { u"a"_qs, u"é"_qs, u"あ"_qs, u"😀"_qs, u"\r\n"_qs, u"ｶ"_qs };
        QRandomGenerator random(1252);
        for (int round = 0; round < 500; ++round) {
            QString text;
            for (int i = random.bounded(80); i > 0; --i)
                text += pieces[random.bounded(pieces.size())];
            QCOMPARE(codeUnitsOf(text.toUtf8()), long(text.size()));
        }
    }

    void lineBreakCopyGivesEachRunTheDocumentsLineEnding_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QList<QByteArray>>("runs");
        QTest::addColumn<QList<QByteArray>>("expected");

        using Runs = QList<QByteArray>;
        QTest::newRow("no line break")
            << QByteArray("\r\n") << Runs { "ab", "c" } << Runs { "ab", "c" };
        QTest::newRow("every kind, to CR LF")
            << QByteArray("\r\n") << Runs { "a\r\nb\rc\nd" } << Runs { "a\r\nb\r\nc\r\nd" };
        QTest::newRow("every kind, to LF")
            << QByteArray("\n") << Runs { "a\r\nb\rc\nd" } << Runs { "a\nb\nc\nd" };
        QTest::newRow("every kind, to CR")
            << QByteArray("\r") << Runs { "a\r\nb\rc\nd" } << Runs { "a\rb\rc\rd" };
        QTest::newRow("LF into LF needs no copy")
            << QByteArray("\n") << Runs { "a\n", "\nb" } << Runs { "a\n", "\nb" };
        // A CR that ends a run and an LF that starts the next are two line
        // breaks, as each run reads on its own.
        QTest::newRow("CR LF split between runs")
            << QByteArray("\r\n") << Runs { "a\r", "\nb" } << Runs { "a\r\n", "\r\nb" };
        QTest::newRow("runs that are all line breaks")
            << QByteArray("\r\n") << Runs { "\n", "\r\n\r", "", "\n\n" }
            << Runs { "\r\n", "\r\n\r\n", "", "\r\n\r\n" };
        QTest::newRow("a NUL stays") << QByteArray("\r\n") << Runs { QByteArray("a\0\nb", 4) }
                                     << Runs { QByteArray("a\0\r\nb", 5) };
    }
    void lineBreakCopyGivesEachRunTheDocumentsLineEnding()
    {
        QFETCH(QByteArray, eol);
        QFETCH(QList<QByteArray>, runs);
        QFETCH(QList<QByteArray>, expected);

        const QByteArray text = runs.join();
        LineBreakCopy copy(text, eol);
        QList<qsizetype> lengths;
        for (const QByteArray &run : runs)
            lengths.append(copy.copyRun(run.size()));
        const QByteArray copied = copy.take();
        QVERIFY(copied.size() <= copy.maxSize());

        QCOMPARE(copied, expected.join());
        QList<qsizetype> expectedLengths;
        for (const QByteArray &run : expected)
            expectedLengths.append(run.size());
        QCOMPARE(lengths, expectedLengths);
    }
};

QTEST_APPLESS_MAIN(TestEditorParts)
#include "tst_editorparts.moc"
