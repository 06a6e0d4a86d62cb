#include "AppError.h"
#include "DocumentCodec.h"

#include <QTest>

using Encoding = DocumentCodec::Encoding;
using LineEnding = DocumentCodec::LineEnding;

class TestDocumentCodec : public QObject
{
    Q_OBJECT

private slots:
    void detectsEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Encoding>("encoding");

        QTest::newRow("empty") << QByteArray() << Encoding::Cp932;
        QTest::newRow("plain ascii") << QByteArray("<p>a</p>\r\n") << Encoding::Cp932;
        QTest::newRow("utf-8") << u"<p>あ</p>"_qs.toUtf8() << Encoding::Utf8;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF<p>") << Encoding::Utf8Bom;
        QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE<\0", 4) << Encoding::Utf16LE;
        QTest::newRow("utf-16be bom") << QByteArray("\xFE\xFF\0<", 4) << Encoding::Utf16BE;
        QTest::newRow("code page 932") << QByteArray("<p>\x82\xA0</p>") << Encoding::Cp932;
        // Half-width katakana bytes are not a valid UTF-8 sequence.
        QTest::newRow("half-width katakana") << QByteArray("\xB1\xB2") << Encoding::Cp932;
        QTest::newRow("utf-8 cut in a character") << QByteArray("a\xE3\x81") << Encoding::Cp932;
    }
    void detectsEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Encoding, encoding);

        QCOMPARE(DocumentCodec::detect(bytes), encoding);
    }

    void decodesAndEncodesBackToTheSameBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("code page 932") << QByteArray("\x82\xA0\r\n\x87\x40") << u"あ\r\n①"_qs;
        QTest::newRow("utf-8") << u"あ😀\n"_qs.toUtf8() << u"あ😀\n"_qs;
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + u"é"_qs.toUtf8() << u"é"_qs;
        QTest::newRow("utf-8 bom twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                       "a")
                                         << u"\uFEFFa"_qs;
        QTest::newRow("utf-16le") << QByteArray("\xFF\xFE\x42\x30\x0D\0\x0A\0", 8) << u"あ\r\n"_qs;
        QTest::newRow("utf-16be") << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00", 6) << u"😀"_qs;
    }
    void decodesAndEncodesBackToTheSameBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);

        const Encoding encoding = DocumentCodec::detect(bytes);
        QCOMPARE(DocumentCodec::decode(bytes, encoding, {}), text);
        QCOMPARE(DocumentCodec::encode(text.toUtf8(), encoding, u"test"_qs), bytes);
    }

    void unencodableCharacterIsRefusedWithItsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("character");
        QTest::addColumn<int>("line");

        QTest::newRow("emoji, CR LF lines") << u"a\r\nb\r\nc😀"_qs << u"😀"_qs << 3;
        QTest::newRow("first line") << u"café\n"_qs << u"é"_qs << 1;
        QTest::newRow("LF and lone CR lines") << u"a\nb\rc\r\n한"_qs << u"한"_qs << 4;
        QTest::newRow("U+FEFF at the start is a character") << u"\uFEFFa"_qs << u"\uFEFF"_qs << 1;
    }
    void unencodableCharacterIsRefusedWithItsLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, character);
        QFETCH(int, line);

        try {
            DocumentCodec::encode(text.toUtf8(), Encoding::Cp932, u"RichTextBox"_qs);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
            QCOMPARE(error.source(), u"RichTextBox"_qs);
            QCOMPARE(
                error.description(),
                u"文字「%1」(%2 行目) はこのファイルの文字コード (Shift_JIS) で保存できません。"_qs
                    .arg(character)
                    .arg(line));
        }
    }

    void undecodableBytesAreRefusedWithTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("byte");

        QTest::newRow("bad pair on the first line") << QByteArray("a\x80"
                                                                  "b\x81\x7F")
                                                    << 1 << 4;
        QTest::newRow("lead byte at the end, CR LF lines")
            << QByteArray("a\r\nb\r\n\x82") << 3 << 7;
        QTest::newRow("unassigned pair, LF and lone CR lines")
            << QByteArray("a\nb\rc\r\n\x85\x40") << 4 << 8;
    }
    void undecodableBytesAreRefusedWithTheirPlace()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(int, byte);

        for (const bool toUtf8 : { false, true }) {
            try {
                if (toUtf8)
                    DocumentCodec::decodeToUtf8(bytes, Encoding::Cp932, u"RichTextBox"_qs);
                else
                    DocumentCodec::decode(bytes, Encoding::Cp932, u"RichTextBox"_qs);
                QFAIL("no error");
            } catch (const AppError &error) {
                QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
                QCOMPARE(error.source(), u"RichTextBox"_qs);
                QCOMPARE(error.description(),
                         u"コードページ 932 として読めないバイトがあります (%1 行目、先頭から %2 "
                         u"バイト目)。"_qs.arg(line)
                             .arg(byte));
            }
        }
    }

    // Found by the fuzzer: Qt's decoder dropped the odd byte of FE FF 9A.
    void bytesThatAreNoTextInTheirEncodingAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("description");

        const QString undecodable = u"%1 として読めないバイトがあります。"_qs;
        QTest::newRow("utf-16be, odd byte at the end")
            << QByteArray("\xFE\xFF\x9A") << undecodable.arg(u"UTF-16BE");
        QTest::newRow("utf-16le, lone high surrogate")
            << QByteArray("\xFF\xFE\x3D\xD8<\0", 6) << undecodable.arg(u"UTF-16LE");
        QTest::newRow("utf-16be, lone low surrogate")
            << QByteArray("\xFE\xFF\xDE\x00", 4) << undecodable.arg(u"UTF-16BE");
        QTest::newRow("utf-8 bom, then a broken sequence") << QByteArray("\xEF\xBB\xBF"
                                                                         "a\xE3\x81")
                                                           << undecodable.arg(u"UTF-8 (BOM)");
        QTest::newRow("utf-8 bom, then an encoded surrogate")
            << QByteArray("\xEF\xBB\xBF\xED\xA0\x80") << undecodable.arg(u"UTF-8 (BOM)");
        const QString binary
            = u"テキスト ファイルではないため開けません (%1 行目に NUL 文字があります)。"_qs;
        QTest::newRow("NUL in code page 932")
            << QByteArray("<p>\r\n\x82\xA0\0", 8) << binary.arg(2);
        QTest::newRow("NUL in utf-8") << QByteArray("\xE3\x81\x82\n\n\0", 6) << binary.arg(3);
        QTest::newRow("utf-16 without its mark") << QByteArray("<\0p\0>\0", 6) << binary.arg(1);
        QTest::newRow("NUL in utf-16le") << QByteArray("\xFF\xFE\0\0", 4) << binary.arg(1);
        QTest::newRow("start of a PNG image")
            << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << binary.arg(3);
    }
    void bytesThatAreNoTextInTheirEncodingAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, description);

        for (const bool toUtf8 : { false, true }) {
            try {
                if (toUtf8)
                    DocumentCodec::decodeToUtf8(bytes, DocumentCodec::detect(bytes),
                                                u"RichTextBox"_qs);
                else
                    DocumentCodec::decode(bytes, DocumentCodec::detect(bytes), u"RichTextBox"_qs);
                QFAIL("no error");
            } catch (const AppError &error) {
                QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
                QCOMPARE(error.description(), description);
            }
        }
    }

    void unicodeEncodingsHoldEveryCharacter()
    {
        const QString text = u"😀한é"_qs;
        for (const Encoding encoding : { Encoding::Utf8, Encoding::Utf8Bom, Encoding::Utf16LE })
            QCOMPARE(DocumentCodec::decode(DocumentCodec::encode(text.toUtf8(), encoding, {}),
                                           encoding, {}),
                     text);
    }

    void findsFirstLineEnding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ending");

        QTest::newRow("none") << u"abc"_qs << -1;
        QTest::newRow("crlf") << u"a\r\nb\n"_qs << int(LineEnding::CrLf);
        QTest::newRow("lf") << u"a\nb\r\n"_qs << int(LineEnding::Lf);
        QTest::newRow("cr") << u"a\rb\r\n"_qs << int(LineEnding::Cr);
        QTest::newRow("cr at the end") << u"a\r"_qs << int(LineEnding::Cr);
    }
    void findsFirstLineEnding()
    {
        QFETCH(QString, text);
        QFETCH(int, ending);

        const auto found = DocumentCodec::firstLineEnding(text);
        QCOMPARE(found ? int(*found) : -1, ending);
    }
};

QTEST_GUILESS_MAIN(TestDocumentCodec)
#include "tst_documentcodec.moc"
