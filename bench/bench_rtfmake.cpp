#include "coloring/RtfMake.h"

#include <QTest>

// A web page of a million characters, markup and Japanese text mixed.
static QString pageOfAMillionCharacters()
{
    const QString line = u"<p class=\"note\">日本語の文章と ASCII text, ｶﾅ {x}\\y</p>\r\n"_qs;
    QString page;
    while (page.size() < 1'000'000)
        page += line;
    page.truncate(1'000'000);
    return page;
}

class BenchRtfMake : public QObject
{
    Q_OBJECT

private slots:
    void millionCharacters()
    {
        const QString page = pageOfAMillionCharacters();
        const TagColoring coloring { 0, 0x0000FF, u"<>/=\"!"_qs };
        QByteArray rtf;
        QBENCHMARK
        {
            rtf = RtfMake(page, coloring);
        }
        QVERIFY(rtf.endsWith('}'));
    }
};

QTEST_APPLESS_MAIN(BenchRtfMake)

#include "bench_rtfmake.moc"
