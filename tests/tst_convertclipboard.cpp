/*
 * Puts chosen formats on the real clipboard, runs one of the two conversions and compares
 * everything the clipboard holds afterwards. A paste converts plain text unless RTF is already
 * there, while a settings change rebuilds the RTF from the text even over existing RTF. Comparing
 * whole format maps means that a format wrongly kept, added or lost fails the test. The tests
 * share the system clipboard, so each one fills it before converting.
 */
#include "ClipboardContent.h"
#include "ConvertClipboard.h"
#include "ExpectedRtf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

using Formats = QMap<QString, QByteArray>;

enum class Trigger { Paste, Settings };

// Colours are 0x00BBGGRR, so 0x0000FF is red. The first colour is for ordinary text and becomes
// \cf0; the characters listed in the string take the second, \cf1. In "<b>" the brackets are
// therefore red and the b black.
const auto kColoring = std::make_shared<const TagRule>(0, 0x0000FF, u"<>"_qs);
constexpr QByteArrayView kBlackAndRed = R"({\colortbl\red0\green0\blue0;\red255\green0\blue0;})";
// "<b>" in kColoring.
constexpr QByteArrayView kTagBody
    = R"(\plain\f2\fs23\cf1 <\plain\f2\fs23\cf0 b\plain\f2\fs23\cf1 >)";
// Its colour table and text differ from what a conversion of "<b>" gives, so keeping it and
// replacing it cannot be confused.
const QByteArray kForeignRtf = R"({\rtf1\ansi{\colortbl;\red9\green9\blue9;}\cf1 theirs})";

void putOnClipboard(const Formats &formats)
{
    auto *data = new QMimeData;
    for (auto it = formats.begin(); it != formats.end(); ++it)
        data->setData(it.key(), it.value());
    // The clipboard takes ownership of the data, so it is not deleted here. An empty map still
    // replaces the former content, with no formats.
    QGuiApplication::clipboard()->setMimeData(data);
}

Formats clipboardContent()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // The map copies the bytes, as the QMimeData belongs to the clipboard, and sorts by format
    // name, so the order in which formats are offered does not affect a comparison.
    Formats formats;
    for (const QString &format : data->formats())
        formats.insert(format, data->data(format));
    return formats;
}

void runTrigger(Trigger trigger, const std::shared_ptr<const TagRule> &coloring)
{
    if (trigger == Trigger::Paste)
        convertPlainClipboard(coloring);
    else
        reconvertClipboard(coloring);
}

} // namespace

class TestConvertClipboard : public QObject
{
    Q_OBJECT

private slots:
    void triggers_data();
    void triggers();
    void settingsRebuildsConvertedClipboardWithNewColors();
    void textKeepsCharactersCodePage932CannotHold();
};

void TestConvertClipboard::triggers_data()
{
    QTest::addColumn<Formats>("before");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("converts");

    const Formats text { { u"text/plain"_qs, "<b>" } };
    const Formats textAndHtml { { u"text/plain"_qs, "<b>" },
                                { u"text/html"_qs, "<i>&lt;b&gt;</i>" } };
    const Formats textAndRtf { { u"text/plain"_qs, "<b>" }, { u"text/rtf"_qs, kForeignRtf } };
    const Formats textAndApplicationRtf { { u"text/plain"_qs, "<b>" },
                                          { u"application/rtf"_qs, kForeignRtf } };
    const Formats rtfOnly { { u"text/rtf"_qs, kForeignRtf } };
    const Formats htmlOnly { { u"text/html"_qs, "<i>x</i>" } };
    const Formats empty;

    QTest::newRow("V converts plain text") << text << Trigger::Paste << true;
    QTest::newRow("V drops other formats") << textAndHtml << Trigger::Paste << true;
    QTest::newRow("V leaves RTF alone") << textAndRtf << Trigger::Paste << false;
    QTest::newRow("V leaves application/rtf alone")
        << textAndApplicationRtf << Trigger::Paste << false;
    QTest::newRow("V leaves RTF-only alone") << rtfOnly << Trigger::Paste << false;
    QTest::newRow("V leaves HTML-only alone") << htmlOnly << Trigger::Paste << false;
    QTest::newRow("V leaves empty clipboard empty") << empty << Trigger::Paste << false;

    QTest::newRow("settings converts plain text") << textAndHtml << Trigger::Settings << true;
    // The same content that a paste leaves alone: here the foreign RTF is replaced by one made
    // from the text.
    QTest::newRow("settings rebuilds text and RTF") << textAndRtf << Trigger::Settings << true;
    // Without plain text there is nothing to rebuild from, so the RTF stays.
    QTest::newRow("settings leaves RTF-only alone") << rtfOnly << Trigger::Settings << false;
    QTest::newRow("settings leaves empty clipboard empty") << empty << Trigger::Settings << false;
}

void TestConvertClipboard::triggers()
{
    QFETCH(Formats, before);
    QFETCH(Trigger, trigger);
    QFETCH(bool, converts);

    putOnClipboard(before);
    // Makes sure the clipboard gives back just what was put there; otherwise a difference after
    // the trigger could come from the platform.
    QCOMPARE(clipboardContent(), before);
    runTrigger(trigger, kColoring);

    if (converts) {
        const Formats expected { { u"text/plain"_qs, "<b>" },
                                 { u"text/rtf"_qs, expectedRtf(kBlackAndRed, kTagBody) } };
        QCOMPARE(clipboardContent(), expected);
        QCOMPARE(readClipboard().rtf, expected.value(u"text/rtf"_qs));
    } else {
        QCOMPARE(clipboardContent(), before);
    }
}

void TestConvertClipboard::settingsRebuildsConvertedClipboardWithNewColors()
{
    // In 0x00BBGGRR order 0xFF0000 is blue and 0x00FF00 green, matching the two entries of the
    // colour table below.
    const auto blueOnGreen = std::make_shared<const TagRule>(0xFF0000, 0x00FF00, u"<>"_qs);
    const QByteArray blueOnGreenRtf
        = expectedRtf(R"({\colortbl\red0\green0\blue255;\red0\green255\blue0;})", kTagBody);

    QGuiApplication::clipboard()->setText(u"<b>"_qs);
    convertPlainClipboard(kColoring);
    QCOMPARE(readClipboard().rtf, expectedRtf(kBlackAndRed, kTagBody));

    // Already converted: another V keeps the first colors.
    convertPlainClipboard(blueOnGreen);
    QCOMPARE(readClipboard().rtf, expectedRtf(kBlackAndRed, kTagBody));

    // Unlike the paste before it, this ignores that RTF is present and starts again from the text,
    // so the new colours take effect.
    reconvertClipboard(blueOnGreen);
    QCOMPARE(readClipboard().text, u"<b>"_qs);
    QCOMPARE(readClipboard().rtf, blueOnGreenRtf);
}

void TestConvertClipboard::textKeepsCharactersCodePage932CannotHold()
{
    const QString text = u"<p>café 😀 あ</p>"_qs;
    QGuiApplication::clipboard()->setText(text);
    convertPlainClipboard(kColoring);

    // Shows that a conversion took place; without it the text comparison would also pass on an
    // untouched clipboard.
    QVERIFY(readClipboard().hasRtf);
    QCOMPARE(readClipboard().text, text);
}

QTEST_MAIN(TestConvertClipboard)

#include "tst_convertclipboard.moc"
