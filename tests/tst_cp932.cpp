#include "Cp932.h"

#include <QTest>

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
    }
    void knownCodes()
    {
        QFETCH(QString, character);
        QFETCH(int, bytes);
        QFETCH(int, code);
        QFETCH(QByteArray, encoded);

        const char32_t ch = character.toUcs4().at(0);
        QCOMPARE(Cp932::byteCount(ch), bytes);
        QCOMPARE(int(Cp932::code(ch)), code);
        QCOMPARE(Cp932::encode(character), encoded);
        QCOMPARE(Cp932::decode(encoded), character);
        QVERIFY(!Cp932::firstUnencodable(character));
    }

    void charactersItCannotHoldAreSaidSo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("position");

        QTest::newRow("emoji") << u"ab😀"_qs << qsizetype(2);
        QTest::newRow("e acute") << u"café"_qs << qsizetype(3);
        QTest::newRow("unicode wave dash") << u"\u301C"_qs << qsizetype(0);
        QTest::newRow("hangul") << u"あ한"_qs << qsizetype(1);
    }
    void charactersItCannotHoldAreSaidSo()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, position);

        QCOMPARE(Cp932::firstUnencodable(text), position);
        const char32_t ch = QStringView(text).mid(position).toUcs4().at(0);
        QCOMPARE(Cp932::byteCount(ch), 0);
    }

    void unencodableCharacterBecomesOneQuestionMark()
    {
        QCOMPARE(Cp932::encode(u"x😀y"), QByteArray("x?y"));
    }
};

QTEST_APPLESS_MAIN(TestCp932)
#include "tst_cp932.moc"
