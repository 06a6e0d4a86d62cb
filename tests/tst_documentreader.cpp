/*
 * Checks that a document read in pieces gives the same encoding, text or error as one decoded
 * whole, and that a file which cannot be taken is refused early and without waiting. The helpers
 * turn either way of reading into one string through outcome(), so that a success and a refusal
 * are compared alike. The later tests use real files: they measure what the process has read, or
 * run the opening in a thread of its own with a time limit.
 */
#include "AppError.h"
#include "DocumentCodec.h"
#include "DocumentReader.h"
#include "DocumentScan.h"
#include "FileCheck.h"
#include "RegularFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <future>
#include <unistd.h>

using Encoding = DocumentCodec::Encoding;

namespace {

const QString kNotRegular
    = u"通常のファイルではないため開けません (デバイス、名前付きパイプなど)。 (%1)"_qs;

// Gives the encoding's name and the UTF-8 bytes in hex, where é shows as c3 a9, or else the
// error's number and description. Only AppError is turned into text; another exception goes on to
// the caller.
QString outcome(const std::function<DocumentReader::Document()> &load)
{
    try {
        const DocumentReader::Document document = load();
        return DocumentCodec::encodingName(document.encoding) + u": "_qs
            + QString::fromLatin1(document.utf8.toHex(' '));
    } catch (const AppError &error) {
        return u"%1 %2"_qs.arg(error.number()).arg(error.description());
    }
}

// What loading the whole file at once gives: the encoding and text, or the error.
QString wholeFileOutcome(const QByteArray &bytes)
{
    return outcome([&] {
        const Encoding encoding = DocumentCodec::detect(bytes);
        return DocumentReader::Document { encoding,
                                          DocumentCodec::decodeToUtf8(bytes, encoding, {}) };
    });
}

// The same read in pieces that end at the offsets given.
QString piecesOutcome(const QByteArray &bytes, const QList<qsizetype> &ends)
{
    // Each call of extend() gets the file from its start up to the new end, not the new piece
    // alone: for 5 bytes and the ends 2 and 5 it sees bytes 0 to 1, then 0 to 4. No end may lie
    // past the size.
    return outcome([&] {
        DocumentScan scan({});
        for (const qsizetype end : ends)
            scan.extend(QByteArrayView(bytes).first(end));
        return scan.finish(bytes);
    });
}

// Writes the mark, then each unit as two bytes: U+3042 becomes 42 30, or 30 42 with the high byte
// first. Units are not checked, so lone surrogates can be written too.
QByteArray utf16(QStringView text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// Bytes read by this process so far, as the system counts them.
qint64 bytesReadByProcess()
{
    const QByteArray io = readFile(u"/proc/self/io"_qs);
    const qsizetype at = io.indexOf("rchar: ");
    // 7 is the length of the label with its space, so the line 'rchar: 5120' gives 5120. Without
    // such a line the result is -1, which the test checks for before it measures.
    return at < 0 ? -1 : io.mid(at + 7, io.indexOf('\n', at) - at - 7).toLongLong();
}

} // namespace

class TestDocumentReader : public QObject
{
    Q_OBJECT

private slots:
    // Every way of cutting a file into pieces, through a character of each
    // kind and through its mark, decides and decodes as the whole file does.
    void piecesCutAnywhereGiveWhatTheWholeFileGives_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("code page 932, pairs and half-width")
            << QByteArray("<p>\x82\xA0\r\n\x87\x40\xB1</p>");
        QTest::newRow("utf-8 of two, three and four bytes") << u"é<あ>😀\n"_qs.toUtf8();
        QTest::newRow("utf-8 bom, and a second one")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + u"あ\r\n"_qs.toUtf8();
        QTest::newRow("utf-16le with a pair") << utf16(u"a😀\r\nあ", false);
        QTest::newRow("utf-16be with a pair") << utf16(u"a😀\r\nあ", true);
        // The bytes are E3 81 82 E3 81 82 A0: two whole UTF-8 characters, and only the last byte
        // breaks the encoding.
        QTest::newRow("utf-8 until its last character is cut")
            << u"あい"_qs.toUtf8().chopped(1) + QByteArray("\x82\xA0");
        QTest::newRow("no utf-8 early, good code page 932") << QByteArray("\xB1\xB2\xE3\x81\x82");
        QTest::newRow("no code page 932 early, good utf-8") << u"\u00A0あ"_qs.toUtf8();
        QTest::newRow("neither, a bad pair on line 2") << QByteArray("\xE3\x81\x82\n\x82\x20x");
        QTest::newRow("lead byte at the end") << QByteArray("a\r\n\x82");
        QTest::newRow("only half a utf-8 mark") << QByteArray("\xEF\xBB");
        QTest::newRow("only half a utf-16 mark") << QByteArray("\xFF");
        QTest::newRow("utf-8 bom, then a broken sequence") << QByteArray("\xEF\xBB\xBF"
                                                                         "a\xE3\x81");
        QTest::newRow("utf-16le, odd byte at the end") << utf16(u"ab", false) + 'c';
        QTest::newRow("utf-16be, lone high surrogate") << utf16(u"a\xD83D\x0A", true);
        QTest::newRow("utf-16le, lone low surrogate at the end") << utf16(u"a\xDE00", false);
        // Rows with a NUL give their length, as an array made from the bare literal would end
        // before it.
        QTest::newRow("NUL in code page 932 on line 3") << QByteArray("\x82\xA0\r\n\r\r\n\0", 8);
        QTest::newRow("NUL in utf-8 on line 2") << QByteArray("\xE3\x81\x82\n\0", 5);
        QTest::newRow("NUL after a lead byte") << QByteArray("a\x82\0", 3);
        QTest::newRow("NUL in utf-8 with its bom") << QByteArray("\xEF\xBB\xBF\r\n\xC3\xA9\0", 8);
        QTest::newRow("NUL in utf-16be on line 2") << utf16(QStringView(u"a\rb\0", 4), true);
        QTest::newRow("utf-16 without its mark") << QByteArray("<\0p\0>\0", 6);
    }
    void piecesCutAnywhereGiveWhatTheWholeFileGives()
    {
        QFETCH(QByteArray, bytes);
        const QString expected = wholeFileOutcome(bytes);
        // A file of n bytes is cut at n + 1 places. Cut 0 starts with an empty piece, and after
        // the last cut the second piece brings nothing new.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(piecesOutcome(bytes, { cut, bytes.size() }), expected);
        QList<qsizetype> everyByte;
        for (qsizetype end = 1; end <= bytes.size(); ++end)
            everyByte << end;
        QCOMPARE(piecesOutcome(bytes, everyByte), expected);
    }

    // Random files of the bytes that decide between the encodings, cut at
    // random places: NUL characters aside, which the next test takes.
    void randomFilesInPiecesGiveWhatTheWholeFileGives()
    {
        const QByteArray alphabet("a\r\n\x7F\x80\x81\x82\x9F\xA0\xA1\xB1\xBF\xC2\xC3\xDF\xE0\xE3"
                                  "\xED\xEF\xF0\xF4\xF5\xFC\xFD\xFF\x40\x7E\x90\xBB");
        // The halves of a surrogate pair are drawn one by one, so that both whole pairs and lone
        // halves can come up.
        const char16_t units[] = { u'a', u'\r', u'\n', 0x3042, 0xD83D, 0xDE00, 0xFEFF, 0x00FF };
        const QByteArrayView marks[] = { "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF" };
        // The fixed seed gives the same files in every run, so a failure can be repeated.
        QRandomGenerator random(14);
        for (int round = 0; round < 20000; ++round) {
            const QByteArrayView mark = marks[random.bounded(4)];
            QByteArray bytes = mark.toByteArray();
            const int length = random.bounded(12);
            for (int i = 0; i < length; ++i) {
                // A mark of two bytes means UTF-16: whole units are added, and sliced(2) drops the
                // mark that utf16() puts before each.
                if (mark.size() == 2) {
                    const char16_t unit = units[random.bounded(int(std::size(units)))];
                    bytes += utf16(QStringView(&unit, 1), mark == "\xFE\xFF").sliced(2);
                } else {
                    bytes += alphabet[random.bounded(int(alphabet.size()))];
                }
            }
            // About one round in eight gets a single byte more, which in UTF-16 leaves half a unit
            // at the end.
            if (random.bounded(8) == 0)
                bytes += alphabet[random.bounded(int(alphabet.size()))];
            QList<qsizetype> ends;
            // Starts with an empty piece and goes on in steps of 1 to 5: 7 bytes may be cut at 0,
            // 3 and 4. The size is added after the loop, so the last piece reaches the end.
            for (qsizetype end = 0; end < bytes.size(); end += 1 + random.bounded(5))
                ends << end;
            ends << bytes.size();
            QCOMPARE(piecesOutcome(bytes, ends), wholeFileOutcome(bytes));
        }
    }

    // The first fault read is the one told: a NUL read first is told even
    // where bytes later could be no text either.
    void theFirstFaultIsTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        // outcome() puts the number in front, hence the 5; %1 is the line of the NUL, counted from
        // 1.
        const QString binary
            = u"5 テキスト ファイルではないため開けません (%1 行目に NUL 文字があります)。"_qs;
        QTest::newRow("NUL, then no code page 932")
            << QByteArray("a\n\0\x82\x20", 5) << binary.arg(2);
        QTest::newRow("NUL, then a cut utf-8 with its bom")
            << QByteArray("\xEF\xBB\xBF\0\xE3", 5) << binary.arg(1);
        QTest::newRow("NUL, then a lone surrogate")
            << utf16(QStringView(u"\r\n\0\xD800", 4), false) << binary.arg(2);
    }
    void theFirstFaultIsTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        // Cut 0 brings both faults in one piece, a cut between them brings them apart; the NUL,
        // which stands first, has to be told in each case.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut)
            QCOMPARE(piecesOutcome(bytes, { cut, bytes.size() }), error);
    }

    // A file that will be refused is refused as soon as its fault is read:
    // a gibibyte after it is not read.
    void aFaultAtTheStartOfAHugeFileIsRefusedWithoutReadingTheRest_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("error");

        QTest::newRow("NUL bytes")
            << QByteArray()
            << u"テキスト ファイルではないため開けません (1 行目に NUL 文字があります)。"_qs;
        QTest::newRow("bytes that are no text")
            << QByteArray("<p>\x82\x20")
            << u"コードページ 932 として読めないバイトがあります (1 行目、先頭から 4 バイト目)。"_qs;
    }
    void aFaultAtTheStartOfAHugeFileIsRefusedWithoutReadingTheRest()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"huge.html"_qs);
        QFile file(path);
        // resize() extends the file with NUL bytes, so even an empty start has its fault in the
        // first byte. The errors expected are about the contents: a file of exactly this size is
        // not yet too large.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(start) == start.size()
                && file.resize(FileCheck::kMaxDocumentSize));
        file.close();

        const qint64 before = bytesReadByProcess();
        QVERIFY(before >= 0);
        try {
            DocumentReader::read(path, u"test"_qs);
            QFAIL("no error");
        } catch (const AppError &refused) {
            QCOMPARE(refused.description(), error);
        }
        // Up to 16 pieces leave room for what else the process reads, the count itself included.
        QVERIFY2(bytesReadByProcess() - before < 16 * DocumentReader::kPiece,
                 qPrintable(QString::number(bytesReadByProcess() - before)));
    }

    // Devices, named pipes, sockets and folders are refused by name, and a
    // named pipe opened as a file (one swapped in after the check) is
    // refused without waiting for a writer.
    void whatIsNoRegularFileIsRefusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("kind");
        // True goes through DocumentReader::read(); false builds a RegularFile directly, as when a
        // pipe is swapped in after the check by name.
        QTest::addColumn<bool>("byName");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("error");

        const QString folder = u"ファイルではなくフォルダーです。 (%1)"_qs;
        QTest::newRow("a link to /dev/zero") << u"/dev/zero"_qs << true << 75 << kNotRegular;
        QTest::newRow("a named pipe") << u"named pipe"_qs << true << 75 << kNotRegular;
        QTest::newRow("a socket") << u"socket"_qs << true << 75 << kNotRegular;
        QTest::newRow("a folder") << u"folder"_qs << true << 75 << folder;
        QTest::newRow("a named pipe, opened") << u"named pipe"_qs << false << 75 << kNotRegular;
        QTest::newRow("a socket, opened") << u"socket"_qs << false << 75 << kNotRegular;
        QTest::newRow("a folder, opened") << u"folder"_qs << false << 75 << folder;
    }
    void whatIsNoRegularFileIsRefusedWithoutWaiting()
    {
        QFETCH(QString, kind);
        QFETCH(bool, byName);
        QFETCH(int, number);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        QVERIFY(kind == u"folder" ? QDir().mkdir(path) : makeSpecialFile(kind, path));

        // Runs in a thread of its own, so that an open that waits for a writer cannot hold up the
        // time limit below.
        auto refusal = std::async(std::launch::async, [&]() -> QString {
            try {
                if (byName)
                    DocumentReader::read(path, u"test"_qs);
                else
                    RegularFile(path, u"test"_qs);
            } catch (const AppError &refused) {
                return u"%1 %2"_qs.arg(refused.number()).arg(refused.description());
            }
            return u"no error"_qs;
        });
        // The future of std::async waits for its thread when it is destroyed. Without the writer
        // opened here, QFAIL would return into that wait and the test would hang.
        if (refusal.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the waiting open go before failing.
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            QFAIL("the open waited for a writer");
        }
        QCOMPARE(refusal.get(), u"%1 "_qs.arg(number) + error.arg(path));
    }

    // The size a file gives is only where reading starts: a file of the
    // system's that says 0 is read whole.
    void aFileIsReadToItsEndWhateverSizeItGives()
    {
        const QByteArray status = readFile(u"/proc/self/status"_qs);
        QVERIFY(QFileInfo(u"/proc/self/status"_qs).size() == 0 && status.contains("VmHWM"));
        const DocumentReader::Document document
            = DocumentReader::read(u"/proc/self/status"_qs, u"test"_qs);
        // Only the first line is compared whole, as numbers further down can change between the
        // two reads.
        QVERIFY(document.utf8.startsWith(status.left(status.indexOf('\n'))));
        QVERIFY(document.utf8.contains("VmHWM"));
    }
};

// No window is needed, so the tests run with a core application only.
QTEST_GUILESS_MAIN(TestDocumentReader)
#include "tst_documentreader.moc"
