/*
 * Checks how Module1 reads and writes settings by code, against a real zelk.ini in a temporary
 * folder. initTestCase points AppDir at that folder before anything is read, and init removes the
 * file ahead of each row, so a test puts its own file there or starts with none. Results are
 * checked on two sides: through IniRead, and through the file's bytes or ProfileFile, so that a
 * mistake made alike in reading and writing still shows.
 */
#include "AppDir.h"
#include "AppError.h"
#include "Module1.h"
#include "ProfileFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Module1;

class TestModule1 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString iniPath() const { return m_dir.filePath(u"zelk.ini"_qs); }

    QByteArray iniBytes() const { return readFile(iniPath()); }

    // A failed write marks the test as failed but returns only from this helper, not from the test
    // that called it.
    void putIni(const QByteArray &bytes) { QVERIFY(writeFile(iniPath(), bytes)); }

private slots:
    void initTestCase()
    {
        // Has to come before paths are looked up, so that standard locations lead to test folders
        // and not to the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        AppDir::setOverride(m_dir.path());
        // Guards the user's settings: the tests below write through AppDir, so the override must
        // really lead to the temporary file.
        QCOMPARE(AppDir::settingsFile(), iniPath());
    }
    void init() { QFile::remove(iniPath()); }
    void cleanupTestCase() { AppDir::setOverride({}); }

    void missingSettingReadsEmpty_data()
    {
        QTest::addColumn<QByteArray>("file");

        // An empty array means that no file is written at all, not that an empty one is.
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no section") << QByteArray("[Sys]\r\ntxt=255\r\n");
        QTest::newRow("no key") << QByteArray("[TextColor]\r\nTag=255\r\n");
        QTest::newRow("key without value") << QByteArray("[TextColor]\r\ntxt\r\n");
    }
    void missingSettingReadsEmpty()
    {
        QFETCH(QByteArray, file);

        if (!file.isEmpty())
            putIni(file);
        QCOMPARE(IniRead(u"21"_qs), QString());
    }

    void readValueLosesSurroundingSpaces_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");

        QTest::newRow("spaces") << QByteArray("Tags=   <>/   ") << u"<>/"_qs;
        // The quotes go first and the spaces inside them are lost too, so the result is the same
        // as without quotes.
        QTest::newRow("quoted spaces") << QByteArray("Tags=\"  <> /  \"") << u"<> /"_qs;
        // The bytes 81 40 are the full-width space U+3000 in code page 932, which is not trimmed
        // as an ordinary space is.
        QTest::newRow("full-width space kept") << QByteArray("Tags=\x81\x40<>") << u"\u3000<>"_qs;
    }
    void readValueLosesSurroundingSpaces()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);

        putIni("[TextColor]\r\n" + line + "\r\n");
        QCOMPARE(IniRead(u"23"_qs), expected);
    }

    void longValueReadsBackWhole()
    {
        // 121 characters but 122 bytes in code page 932, where 表 takes two bytes and the second
        // has the value of a backslash. Neither the length nor that byte may cut the value short.
        const QString value = QString(120, u'<') + u"表"_qs;
        IniWrite(value, u"23"_qs);
        QCOMPARE(IniRead(u"23"_qs), value);
    }

    void emptyValueLeavesStoredOne_data()
    {
        QTest::addColumn<QString>("value");

        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << u"   "_qs;
    }
    void emptyValueLeavesStoredOne()
    {
        QFETCH(QString, value);

        const QByteArray before("[TextColor]\r\nTags=<>\r\n");
        putIni(before);
        // A value that is empty or only spaces is not written, so it cannot be used to clear a
        // setting.
        IniWrite(value, u"23"_qs);
        QCOMPARE(iniBytes(), before);
        QCOMPARE(IniRead(u"23"_qs), u"<>"_qs);
    }

    void valueIsStoredWithItsSpacesAndReadWithout()
    {
        IniWrite(u"  <> /  "_qs, u"23"_qs);
        // Writing keeps the spaces and also creates the missing file and section; the trimming
        // happens on reading.
        QCOMPARE(iniBytes(), QByteArray("[TextColor]\r\nTags=  <> /  \r\n"));
        QCOMPARE(IniRead(u"23"_qs), u"<> /"_qs);
    }

    void colorRoundTrips()
    {
        // Colors are stored as decimal text: 0x00C0B0A0 becomes "12628128".
        const QString color = QString::number(0x00C0B0A0);
        IniWrite(color, u"24"_qs);
        QCOMPARE(IniRead(u"24"_qs), color);
    }

    void codesMapToTheirSectionAndKey_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");

        QTest::newRow("1") << u"1"_qs << u"RtxtCaption"_qs << u"FontName"_qs;
        QTest::newRow("2") << u"2"_qs << u"RtxtCaption"_qs << u"FontSize"_qs;
        QTest::newRow("3") << u"3"_qs << u"RtxtCaption"_qs << u"FontBold"_qs;
        QTest::newRow("4") << u"4"_qs << u"RtxtCaption"_qs << u"FontItalic"_qs;
        QTest::newRow("5") << u"5"_qs << u"RtxtCaption"_qs << u"FontStrikethru"_qs;
        QTest::newRow("6") << u"6"_qs << u"RtxtCaption"_qs << u"FontUnderline"_qs;
        QTest::newRow("11") << u"11"_qs << u"DataFile"_qs << u"Filename"_qs;
        QTest::newRow("21") << u"21"_qs << u"TextColor"_qs << u"txt"_qs;
        QTest::newRow("22") << u"22"_qs << u"TextColor"_qs << u"Tag"_qs;
        QTest::newRow("23") << u"23"_qs << u"TextColor"_qs << u"Tags"_qs;
        QTest::newRow("24") << u"24"_qs << u"TextColor"_qs << u"Back"_qs;
        QTest::newRow("31") << u"31"_qs << u"Sys"_qs << u"Filter"_qs;
        QTest::newRow("32") << u"32"_qs << u"Sys"_qs << u"TmpFileName"_qs;
    }
    void codesMapToTheirSectionAndKey()
    {
        QFETCH(QString, code);
        QFETCH(QString, section);
        QFETCH(QString, key);

        // The code is part of the value, so two codes that shared a key could not pass for each
        // other.
        const QString value = u"value of "_qs + code;
        IniWrite(value, code);
        // Reads by section and key, past the code table. IniRead alone would also succeed if a
        // code led to the same wrong key both ways.
        QCOMPARE(ProfileFile::read(iniPath(), section, key), value);
        QCOMPARE(IniRead(code), value);
    }

    void shippedSettingsHoldEveryKey()
    {
        // ZELK_RESOURCES must be defined by the build as a string literal, as it is joined to the
        // file name here.
        const QString shipped = QStringLiteral(ZELK_RESOURCES "/zelk.ini");
        QVERIFY(QFile::exists(shipped));
        // A key that is missing reads as the default; one that is there, even
        // empty, does not.
        const QString missing = u"(missing)"_qs;
        for (const KeyCode &entry : KeyCodeTable) {
            QVERIFY2(ProfileFile::read(shipped, entry.section, entry.key, missing) != missing,
                     qPrintable(u"%1/%2"_qs.arg(entry.section, entry.key)));
            // The compiled-in values stand in for the shipped file's.
            QCOMPARE(ProfileFile::read(shipped, entry.section, entry.key),
                     entry.prepared.toString());
            QCOMPARE(PreparedValue(entry.code.toString()), entry.prepared.toString());
        }
        // A code without a prepared value gives an empty string.
        QCOMPARE(PreparedValue(u"99"_qs), QString());
    }

    void unknownCodeReadsEmptyAndWritesNothing_data()
    {
        QTest::addColumn<QString>("code");

        QTest::newRow("7") << u"7"_qs;
        // Codes match exactly. Trimmed, "2 " would be code 2 and the write would add a FontSize;
        // taken as a prefix, it could find 21 and read 255.
        QTest::newRow("prefix of 21") << u"2 "_qs;
        QTest::newRow("empty") << QString();
    }
    void unknownCodeReadsEmptyAndWritesNothing()
    {
        QFETCH(QString, code);

        const QByteArray before("[TextColor]\r\ntxt=255\r\n");
        putIni(before);
        QCOMPARE(IniRead(code), QString());
        IniWrite(u"1"_qs, code);
        QCOMPARE(iniBytes(), before);
    }

    // A value the file cannot spell is kept for the run without a word: the
    // file itself is fine, and a later value it can spell goes there again.
    void aValueTheFileCannotSpellHoldsForTheRunUnsaid()
    {
        // The emoji has no form in code page 932, so no file is made and the value is read back
        // from memory.
        IniWrite(u"a😀"_qs, u"23"_qs);
        QVERIFY(!QFile::exists(iniPath()));
        QCOMPARE(IniRead(u"23"_qs), u"a😀"_qs);

        // One value that cannot be spelled does not cost the batch its others: 255 reads back now
        // and is in the file checked below.
        IniWriteAll({ { u"b😀"_qs, u"23"_qs }, { u"255"_qs, u"21"_qs } });
        QCOMPARE(IniRead(u"23"_qs), u"b😀"_qs);
        QCOMPARE(IniRead(u"21"_qs), u"255"_qs);

        // Once the file takes the value, the file is read again.
        IniWrite(u"<>"_qs, u"23"_qs);
        QCOMPARE(iniBytes(), QByteArray("[TextColor]\r\ntxt=255\r\nTags=<>\r\n"));
        // Changes the file behind the module's back. Reading "/" shows that the value held in
        // memory no longer hides the file's.
        putIni("[TextColor]\r\nTags=/\r\n");
        QCOMPARE(IniRead(u"23"_qs), u"/"_qs);
    }

    void trimTail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QChar nul(QChar::Null);
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("spaces") << u"   "_qs << QString();
        QTest::newRow("spaces and NULs") << QString(u" "_qs + nul + nul + u" "_qs) << QString();
        // Spaces and NULs are stripped from the end in any mix: three spaces, the NUL, then the
        // space before it, which leaves "ab".
        QTest::newRow("value, NUL, padding") << QString(u"ab "_qs + nul + u"   "_qs) << u"ab"_qs;
        // Stripping stops at the first other character from the end, so the NUL before "b" stays.
        QTest::newRow("inner NUL kept")
            << QString(u"a"_qs + nul + u"b "_qs) << QString(u"a"_qs + nul + u"b"_qs);
        QTest::newRow("leading spaces kept") << u"  a b"_qs << u"  a b"_qs;
        QTest::newRow("full-width space kept") << u"a\u3000"_qs << u"a\u3000"_qs;
    }
    void trimTail()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QCOMPARE(TrimTail(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestModule1)
#include "tst_module1.moc"
