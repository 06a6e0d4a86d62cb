#include "AppError.h"
#include "Browser.h"
#include "PathFromLocation.h"

#include <QTest>
#include <QUrl>
#include <algorithm>

namespace {

bool hasJapanese(const QString &text)
{
    // Hiragana, katakana and the common CJK ideographs.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x3040 && c.unicode() <= 0x30FF)
            || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
    });
}

} // namespace

class TestPathFromLocation : public QObject
{
    Q_OBJECT

private slots:
    void localAddressGivesItsPath_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");

#ifdef Q_OS_WIN
        QTest::newRow("drive letter, native separators")
            << u"file:///C:/web/index.html"_qs << u"C:\\web\\index.html"_qs;
        QTest::newRow("escaped space")
            << u"file:///C:/my%20pages/a.html"_qs << u"C:\\my pages\\a.html"_qs;
#else
        QTest::newRow("escaped space, leading slash kept")
            << u"file:///home/u/my%20pages/a.html"_qs << u"/home/u/my pages/a.html"_qs;
        QTest::newRow("escaped UTF-8 name")
            << u"file:///home/u/%E3%83%9A%E3%83%BC%E3%82%B8.html"_qs << u"/home/u/ページ.html"_qs;
#endif
    }
    void localAddressGivesItsPath()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QCOMPARE(PathFromLocation(location).display(), path);
        QVERIFY(PathFromLocation(location).isQtNameable());
    }

#ifdef Q_OS_UNIX
    // The escapes of a name that is no UTF-8 (code page 932 from Windows)
    // give its bytes, which open the file; the name shows them as U+FFFD.
    void nameThatIsNoUtf8KeepsItsBytes()
    {
        const NativePath path = PathFromLocation(u"file:///tmp/%82%A0%20%83y%81%5B%83W.html"_qs);
        QCOMPARE(path.native(), QByteArray("/tmp/\x82\xA0 \x83y\x81[\x83W.html"));
        QCOMPARE(path.display(), u"/tmp/\uFFFD\uFFFD \uFFFDy\uFFFD[\uFFFDW.html"_qs);
        QVERIFY(!path.isQtNameable());
        // Back to the same address for the preview.
        QCOMPARE(path.url().toString(QUrl::FullyEncoded),
                 u"file:///tmp/%82%A0%20%83y%81%5B%83W.html"_qs);
    }
#endif

    void addressThatIsNoLocalFileIsRefused_data()
    {
        QTest::addColumn<QString>("location");

        QTest::newRow("web page") << u"https://example.org/"_qs;
        QTest::newRow("empty") << QString();
        QTest::newRow("blank page") << u"about:blank"_qs;
    }
    void addressThatIsNoLocalFileIsRefused()
    {
        QFETCH(QString, location);
        try {
            const NativePath path = PathFromLocation(location);
            QFAIL(qPrintable(u"no error; gave "_qs + path.display()));
        } catch (const AppError &error) {
            QCOMPARE(error.number(), 75);
            QVERIFY(hasJapanese(error.description()));
        }
    }

    // The preview shows local pages under its own scheme; the address it
    // gives back is the file's, whatever the name holds.
    void aShownAddressGivesBackTheFilesPath_data()
    {
        QTest::addColumn<QString>("path");

        QTest::newRow("space") << u"/home/u/my pages/a.html"_qs;
        QTest::newRow("Japanese") << u"/home/u/ページ.html"_qs;
        QTest::newRow("#, ? and %") << u"/home/u/a#1?x=%41.html"_qs;
    }

    void aShownAddressGivesBackTheFilesPath()
    {
        QFETCH(QString, path);
        const QUrl shown = Browser::urlFor(path);
        QCOMPARE(shown.scheme(), QLatin1String(Browser::kLocalScheme));
        QCOMPARE(shown.query(), QString());
        const QUrl back = Browser::fileUrlOf(shown);
        QCOMPARE(back, QUrl::fromLocalFile(path));
        QCOMPARE(PathFromLocation(back.toString(QUrl::FullyEncoded)), path);
        // A link's fragment stays with the address; the path is the file's.
        QUrl withFragment = shown;
        withFragment.setFragment(u"part"_qs);
        QCOMPARE(PathFromLocation(Browser::fileUrlOf(withFragment).toString(QUrl::FullyEncoded)),
                 path);
    }
};

QTEST_GUILESS_MAIN(TestPathFromLocation)
#include "tst_pathfromlocation.moc"
