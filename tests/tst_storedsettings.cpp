/*
 * Checks that settings read from a zelk.ini file come out as the program uses them, and that
 * unusable content falls back to prepared values. A temporary directory stands in for the
 * application's own, and each data row writes a fresh ini file there before the settings are read
 * back through one function that maps a key code to text. The expected values come from the
 * Module1 table or from the row itself. The directory override must be in place before the first
 * read, so it is set up once ahead of the tests.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Cp932.h"
#include "Module1.h"
#include "ProfileFile.h"
#include "StoredSettings.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every setting as zelk uses it, by key code, as text.
QString effective(const QString &code)
{
    // Fetched before the code is looked at, so codes 1 to 6 all pick a field from the same font
    // value.
    const RichTextFont font = StoredSettings::font();
    const auto boolean = [](bool value) {
        return value ? u"True"_qs : u"False"_qs;
    };
    if (code == u"1")
        return font.Name;
    // QString::number drops trailing zeros, so a size of 12.5 gives "12.5" and a size of 1 gives
    // "1"; expected values must be spelled the same way.
    if (code == u"2")
        return QString::number(font.Size);
    if (code == u"3")
        return boolean(font.Bold);
    if (code == u"4")
        return boolean(font.Italic);
    if (code == u"5")
        return boolean(font.Strikethrough);
    if (code == u"6")
        return boolean(font.Underline);
    if (code == u"11")
        return StoredSettings::fileName();
    if (code == u"21")
        return QString::number(StoredSettings::textColor());
    if (code == u"22")
        return QString::number(StoredSettings::tagColor());
    if (code == u"23")
        return StoredSettings::tags();
    if (code == u"24")
        return QString::number(StoredSettings::backColor());
    if (code == u"31")
        return StoredSettings::filter();
    // Code 32 ends here, but so does any code not matched above: a mistyped code in a data row
    // would be compared with the scratch file name.
    return StoredSettings::tmpFileName();
}

// Fills size bytes with values from 0 to 255. The seed is fixed, so every run gets the same bytes
// and a failure can be repeated.
QByteArray junk(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(932);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

class TestStoredSettings : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls a static initMain before it constructs the application object, which is the
    // place for setup that must come first; the part that needs the application follows in
    // initTestCase.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Lives as long as the test object and removes the directory with its contents when destroyed.
    QTemporaryDir m_dir;
    QString iniPath() const { return m_dir.filePath(u"zelk.ini"_qs); }

    // Truncates, so nothing of the previous row's file is left behind a shorter one. The QFile is
    // closed when it goes out of scope here, so the bytes are on disk before the caller reads a
    // setting.
    void putIni(const QByteArray &bytes)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void initTestCase()
    {
        // The Windows font name of the prepared settings stands for a font here.
        ApplicationSetup::afterApplication();
        QVERIFY(m_dir.isValid());
        AppDir::setOverride(m_dir.path());
    }
    void cleanupTestCase() { AppDir::setOverride({}); }

    void aFileThatHoldsNothingUsableGivesEveryPreparedValue_data()
    {
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other sections only") << QByteArray("[Other]\r\nFontSize=12\r\n");
        QTest::newRow("binary junk") << junk(4096);
        // Covers a key without "=", with nothing after it and with blanks after it. Tags is
        // written without "=" on purpose: "Tags=" would be a valid empty set, as the table further
        // down expects.
        QTest::newRow("keys without values")
            << QByteArray("[RtxtCaption]\r\nFontName\r\nFontSize=\r\n[TextColor]\r\nTags\r\n"
                          "txt\r\n[Sys]\r\nFilter=  \r\nTmpFileName=\r\n");
        // The section and the Tags line take 22 bytes, so with kMaxSize semicolons added the file
        // is 22 bytes over the limit. The Tags value is well formed, yet the prepared one is
        // expected: an oversized file is not read in part.
        QTest::newRow("over 1 MiB, with good values")
            << QByteArray("[TextColor]\r\nTags=<>\r\n") + QByteArray(ProfileFile::kMaxSize, ';');
    }
    void aFileThatHoldsNothingUsableGivesEveryPreparedValue()
    {
        QFETCH(QByteArray, file);
        putIni(file);
        // Goes through the whole table for each file, so a key added there is checked as well,
        // provided effective knows its code.
        for (const Module1::KeyCode &entry : Module1::KeyCodeTable) {
            const QString code = entry.code.toString();
            QString prepared = entry.prepared.toString();
            // The size is compared in the form QString::number gives it, so a prepared text such
            // as "12.0" would still match "12".
            if (code == u"2")
                prepared = QString::number(prepared.toDouble());
            QCOMPARE(effective(code), prepared);
        }
    }

    void withoutThePreparedFontTheSystemsFixedPitchFontIsUsed()
    {
        // Neither the stored font nor, once its substitutes are removed below, the prepared one
        // can be found, which leaves the system's fixed-pitch font as the last resort.
        putIni("[RtxtCaption]\r\nFontName=No Such Font 932\r\n");
        const QStringList substitutes = QFont::substitutes(u"ＭＳ ゴシック"_qs);
        QFont::removeSubstitutions(u"ＭＳ ゴシック"_qs);
        // Puts the substitutes back even when the comparison fails and returns early. Later rows
        // expect the prepared font name and depend on them.
        const auto restore
            = qScopeGuard([&] { QFont::insertSubstitutions(u"ＭＳ ゴシック"_qs, substitutes); });
        QCOMPARE(StoredSettings::font().Name,
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    void eachKeyFallsBackOnItsOwn_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");

        const QByteArray font("[RtxtCaption]\r\n");
        QTest::newRow("size 12.5") << font + "FontSize=12.5" << u"2"_qs << u"12.5"_qs;
        // 1 and 1638 are both still accepted, which marks the ends of the range; the rows below
        // them hold sizes outside it or not finite, and give the prepared 10.5.
        QTest::newRow("size 1, the smallest") << font + "FontSize=1" << u"2"_qs << u"1"_qs;
        QTest::newRow("size 1638, the largest") << font + "FontSize=1638" << u"2"_qs << u"1638"_qs;
        QTest::newRow("size 1e300") << font + "FontSize=1e300" << u"2"_qs << u"10.5"_qs;
        QTest::newRow("size inf") << font + "FontSize=inf" << u"2"_qs << u"10.5"_qs;
        QTest::newRow("size nan") << font + "FontSize=nan" << u"2"_qs << u"10.5"_qs;
        QTest::newRow("size 0.001") << font + "FontSize=0.001" << u"2"_qs << u"10.5"_qs;
        QTest::newRow("size 10000") << font + "FontSize=10000" << u"2"_qs << u"10.5"_qs;
        QTest::newRow("size -12") << font + "FontSize=-12" << u"2"_qs << u"10.5"_qs;
        // Both 1 and -1 count as true, and the word is accepted in capitals; "yes" gives False.
        QTest::newRow("bold 1") << font + "FontBold=1" << u"3"_qs << u"True"_qs;
        QTest::newRow("bold -1") << font + "FontBold=-1" << u"3"_qs << u"True"_qs;
        QTest::newRow("italic 0") << font + "FontItalic=0" << u"4"_qs << u"False"_qs;
        QTest::newRow("underline TRUE") << font + "FontUnderline=TRUE" << u"6"_qs << u"True"_qs;
        QTest::newRow("strike yes") << font + "FontStrikethru=yes" << u"5"_qs << u"False"_qs;
        QTest::newRow("font of this system")
            << font + "FontName=IPAGothic" << u"1"_qs << u"IPAGothic"_qs;
        QTest::newRow("font that does not exist")
            << font + "FontName=No Such Font 932" << u"1"_qs << u"ＭＳ ゴシック"_qs;
        QTest::newRow("empty font name") << font + "FontName=" << u"1"_qs << u"ＭＳ ゴシック"_qs;

        const QByteArray colors("[TextColor]\r\n");
        // After &H the digits are base 16: 0000FF is 255, and FF00 with its closing & is 65280.
        QTest::newRow("hexadecimal color") << colors + "txt=&H0000FF" << u"21"_qs << u"255"_qs;
        QTest::newRow("hexadecimal color ending in &")
            << colors + "Tag=&HFF00&" << u"22"_qs << u"65280"_qs;
        QTest::newRow("lower-case hexadecimal")
            << colors + "Back=&hc0c0c0" << u"24"_qs << u"12632256"_qs;
        QTest::newRow("hexadecimal without digits")
            << colors + "Tag=&H" << u"22"_qs << u"16711680"_qs;
        // Number parsers often accept a sign, so -FF could pass as -255; here the prepared
        // 16711680 is expected instead.
        QTest::newRow("hexadecimal with a sign")
            << colors + "Tag=&H-FF" << u"22"_qs << u"16711680"_qs;
        QTest::newRow("color in words") << colors + "Back=white" << u"24"_qs << u"16777215"_qs;
        // An empty value after "=" is a choice of its own and stays empty, whereas the row without
        // "=" below gets the prepared set.
        QTest::newRow("tag set written empty: no tag characters")
            << colors + "Tags=" << u"23"_qs << QString();
        QTest::newRow("tag set of spaces") << colors + "Tags=   " << u"23"_qs << QString();
        QTest::newRow("tag set without \"=\"") << colors + "Tags" << u"23"_qs << u"<>/=\"'&;"_qs;
        QTest::newRow("filter of spaces")
            << QByteArray("[Sys]\r\nFilter=   ") << u"31"_qs << Module1::PreparedValue(u"31"_qs);
        QTest::newRow("scratch name of spaces")
            << QByteArray("[Sys]\r\nTmpFileName=   ") << u"32"_qs << u"zelktmpfile.tmp"_qs;

        // Broken lines around a key leave it readable.
        QTest::newRow("broken lines around a key")
            << QByteArray("[TextColor\r\n[TextColor]\r\nno equals sign\r\n\x82\r\n=x\r\n\0\0\r\n"
                          "txt=255\r\n[Sys\r\n",
                          67)
            << u"21"_qs << u"255"_qs;
        // "[Sys" does not end the section before it, so Tags still belongs to [TextColor] and is
        // found.
        QTest::newRow("a \"[\" line without \"]\" is no section")
            << QByteArray("[TextColor]\r\n[Sys\r\nTags=<>\r\n") << u"23"_qs << u"<>"_qs;
        // Brackets and line ends are taken out of the junk so that it stays one line and opens no
        // section by chance; the line break after it then lets [TextColor] start a line.
        QTest::newRow("junk before the section")
            << junk(2000).replace('[', ' ').replace('\r', ' ').replace('\n', ' ')
                + "\r\n[TextColor]\r\nTag=128\r\n"
            << u"22"_qs << u"128"_qs;
    }
    // Writes the stored lines with a closing line end, checks the one setting the row names, then
    // compares the file byte for byte with what was written.
    void eachKeyFallsBackOnItsOwn()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, code);
        QFETCH(QString, value);
        putIni(stored + "\r\n");

        QCOMPARE(effective(code), value);
        // Reading never writes.
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored + "\r\n");
    }
};

QTEST_MAIN(TestStoredSettings)
#include "tst_storedsettings.moc"
