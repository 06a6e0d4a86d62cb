/*
 * Checks which encoding metaCharset finds in the bytes of a page. Each row pairs a page with the
 * expected encoding, and the test turns the page into UTF-8 before the call.
 */
#include "MetaCharset.h"

#include <QTest>

using Encoding = DocumentCodec::Encoding;

class TestMetaCharset : public QObject
{
    Q_OBJECT

private slots:
    void findsTheFirstCharsetOfAMetaTag_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("encoding");

        // Stands for an empty optional, since the column holds plain integers.
        const int none = -1;
        QTest::newRow("charset attribute") << u"<meta charset=\"utf-8\">"_qs << int(Encoding::Utf8);
        QTest::newRow("http-equiv form, upper case")
            << u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=Shift_JIS\">"_qs
            << int(Encoding::Cp932);
        QTest::newRow("after Japanese text and other tags")
            << u"<p>日本語</p><link rel=x><meta name=a><meta charset='sjis'>"_qs
            << int(Encoding::Cp932);
        QTest::newRow("the first declaration decides")
            << u"<meta charset=utf8><meta charset=cp932>"_qs << int(Encoding::Utf8);
        // The tag needs no closing bracket to count, a line break may follow its name, and spaces
        // may surround the equals sign.
        QTest::newRow("tag cut off at the end")
            << u"<p>本<meta\ncharset = utf-8"_qs << int(Encoding::Utf8);
        // The closing bracket ends the tag, so the charset after it is only page text.
        QTest::newRow("charset past the tag's end") << u"<meta name=\"a\">charset=utf-8"_qs << none;
        QTest::newRow("meta only begins the tag's name") << u"<metadata charset=utf-8>"_qs << none;
        QTest::newRow("a name we cannot save in") << u"<meta charset=\"euc-jp\">"_qs << none;
        QTest::newRow("no tag") << u"charset=utf-8 <p>"_qs << none;
        QTest::newRow("empty") << QString() << none;
    }
    void findsTheFirstCharsetOfAMetaTag()
    {
        QFETCH(QString, page);
        QFETCH(int, encoding);

        const std::optional<Encoding> found = metaCharset(page.toUtf8());
        QCOMPARE(found ? int(*found) : -1, encoding);
    }
};

QTEST_GUILESS_MAIN(TestMetaCharset)
#include "tst_metacharset.moc"
