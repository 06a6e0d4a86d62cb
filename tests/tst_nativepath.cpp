/*
 * Checks that a file name keeps its raw bytes on the way from a dropped URL to an absolute path.
 * One test lets QMimeData parse a text/uri-list and hands the resulting QUrl to NativePath; the
 * other resolves a relative name and compares files by name. Both use byte 0x83 where UTF-8 cannot
 * have it, so a detour through QString would lose it.
 */
#include "NativePath.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QUrl>

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    // A dropped file comes as a URL whose escapes carry its name's bytes.
    void aDroppedFileUrlGivesTheNamesBytes_data()
    {
        QTest::addColumn<QByteArray>("uriList");
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("nameable");

        // %5B decodes to a plain '['. The other three escapes are not UTF-8, so each shows as
        // U+FFFD and the display no longer tells the bytes.
        QTest::newRow("code page 932 name") << QByteArray("file:///tmp/%83y%81%5B%83W.html\r\n")
                                            << QByteArray("/tmp/\x83y\x81[\x83W.html")
                                            << u"/tmp/\uFFFDy\uFFFD[\uFFFDW.html"_qs << false;
        QTest::newRow("UTF-8 name, escaped space")
            << QByteArray("file:///tmp/my%20%E3%83%9A%E3%83%BC%E3%82%B8.html\r\n")
            << u"/tmp/my ページ.html"_qs.toUtf8() << u"/tmp/my ページ.html"_qs << true;
        QTest::newRow("an escaped percent sign")
            << QByteArray("file:///tmp/100%25.html\r\n") << QByteArray("/tmp/100%.html")
            << u"/tmp/100%.html"_qs << true;
        // No local file gives an empty path, which still counts as nameable.
        QTest::newRow("a web address")
            << QByteArray("https://example.org/a.html\r\n") << QByteArray() << QString() << true;
    }
    void aDroppedFileUrlGivesTheNamesBytes()
    {
        QFETCH(QByteArray, uriList);
        QFETCH(QByteArray, native);
        QFETCH(QString, display);
        QFETCH(bool, nameable);
        QMimeData drop;
        drop.setData(u"text/uri-list"_qs, uriList);
        QCOMPARE(drop.urls().size(), 1);
        const NativePath path = NativePath::fromLocalUrl(drop.urls().constFirst());
        QCOMPARE(path.native(), native);
        QCOMPARE(path.display(), display);
        QCOMPARE(path.isQtNameable(), nameable);
        // The way back through url() must escape the same bytes again; an empty path has no such
        // way.
        if (!path.isEmpty())
            QCOMPARE(NativePath::fromLocalUrl(path.url()).native(), native);
    }

    // A name given relative to the current folder is made absolute by its
    // bytes, and names the same file as its absolute spelling.
    void aRelativeNameOfBytesIsMadeAbsolute()
    {
        const QByteArray current = QFile::encodeName(QDir::currentPath());
        // "sub" is not created here, so ".." has to be folded in the name itself.
        const NativePath relative = NativePath::fromNative("sub/../\x83y.html");
        QCOMPARE(relative.absolute().native(), current + "/\x83y.html");
        QVERIFY(relative.isSameFile(NativePath::fromNative(current + "/\x83y.html")));
        QVERIFY(!relative.isSameFile(NativePath::fromNative(current + "/\x83z.html")));
        QCOMPARE(NativePath(u"a.html"_qs).absolute().display(),
                 QDir::toNativeSeparators(QDir::current().absoluteFilePath(u"a.html"_qs)));
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
