/*
 * Drives pastes into the form's text box and checks the text, the look of its characters and what
 * the clipboard holds afterwards. Each test starts a form through m_program, fills the clipboard,
 * sends a key or calls paste(), and reads the box back, partly through ScintillaCalls. Ctrl+V is
 * expected to turn plain text into text with RTF on the clipboard, while foreign RTF goes in with
 * its own formats. The clipboard outlives a single test, so it is emptied before each one.
 */
#include "ApplicationSetup.h"
#include "ClipboardContent.h"
#include "ColoredForm.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "RtfMake.h"
#include "RtfReader.h"
#include "ScintillaCalls.h"
#include "Strikethrough.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <optional>

namespace {

// A file that cannot be opened gives an empty array, not a failure here; the tests notice it by
// the text or formats they then miss.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZELK_TEST_DATA "/rtf/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Scintilla counts positions in UTF-8 bytes, so an index into the QString would fall short after
// any kana, which takes three bytes. Gives -1 when the text is not there.
long bytePositionOf(const RichTextBox &box, const QString &text)
{
    const QByteArray utf8 = box.Text().toUtf8();
    return utf8.indexOf(text.toUtf8());
}

int styleAt(const RichTextBox &box, long position)
{
    return ScintillaCalls(box).styleAt(position);
}

QString styleFont(const RichTextBox &box, int style)
{
    return QString::fromUtf8(ScintillaCalls(box).styleFont(style));
}

// The clipboard takes ownership of the data object, so it must not be deleted here.
void offer(const QString &text, const QByteArray &rtf)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(u"text/rtf"_qs, rtf);
    QGuiApplication::clipboard()->setMimeData(data);
}

// What each character shows: color, font, size and weight, one entry a
// character.
QStringList formats(const RichTextBox &box)
{
    QStringList result;
    const ScintillaCalls sci(box);
    // Going by positionAfter() keeps a character of several bytes to one entry, unlike
    // foreColors(), which goes byte by byte.
    for (long i = 0; i < sci.length(); i = sci.positionAfter(i)) {
        const int style = sci.styleAt(i);
        result << u"%1 %2 %3 %4"_qs.arg(sci.styleFore(style))
                      .arg(styleFont(box, style))
                      .arg(sci.styleSizeFractional(style))
                      .arg(int(sci.styleBold(style)));
    }
    return result;
}

// A rich text whose character i (an "x") has the color number first + i.
QByteArray manyColors(int count, int first)
{
    // The empty entry before the first semicolon is color 0, the default, so the colors added
    // below count from 1.
    QByteArray table = "{\\colortbl;";
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        // Red is the low byte, as in Color: 0x10 gives red 16, 0x19F gives red 159 and green 1,
        // and 0x400000 gives blue 64.
        const int value = first + i;
        table += "\\red" + QByteArray::number(value & 0xFF) + "\\green"
            + QByteArray::number(value >> 8 & 0xFF) + "\\blue" + QByteArray::number(value >> 16)
            + ";";
        // The space ends the control word and is not text, so each round adds exactly one
        // character.
        body += "\\cf" + QByteArray::number(i + 1) + " x";
    }
    return "{\\rtf1\\ansi" + table + "}" + body + "}";
}

// Empty when no override cursor is set, which differs from an override that happens to be the
// arrow.
std::optional<Qt::CursorShape> overrideShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

// Notes the cursor shape the application shows each time a format is fetched
// from it, as a program that owns the clipboard sees the request come.
class WatchedMimeData : public QMimeData
{
public:
    explicit WatchedMimeData(QList<std::optional<Qt::CursorShape>> &shapes)
        : m_shapes(shapes)
    {
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // The method is const, but the list is held by reference and can still grow. The shape is
        // noted before the data is handed out, so it is the one shown while the request is
        // pending.
        m_shapes << overrideShape();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QList<std::optional<Qt::CursorShape>> &m_shapes;
};

// One entry a byte, not a character: a three-byte kana gives its color three times. Expected lists
// have to be built to the same measure.
QList<Color> foreColors(const RichTextBox &box)
{
    QList<Color> result;
    const ScintillaCalls sci(box);
    for (long i = 0; i < sci.length(); ++i)
        result << sci.styleFore(sci.styleAt(i));
    return result;
}
} // namespace

class TestPaste : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    ColoredForm m_program;

private slots:
    // Runs once the application object exists, whereas QTest calls initMain() before creating it.
    void initTestCase() { ApplicationSetup::afterApplication(); }
    // RTF left by an earlier test would make the hasRtf checks pass or fail for the wrong reason.
    void init() { QGuiApplication::clipboard()->clear(); }

    void plainTextPastedWithCtrlVArrivesColored()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setEolMode(QsciScintilla::EolWindows);
        QGuiApplication::clipboard()->setText(u"<p>あ\r\n</p>"_qs);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(box.Text(), u"<p>あ\r\n</p>"_qs);
        // T stands for the tag color and a dot for the text color. '<', '>' and '/' are tags here,
        // and the CR LF counts as one entry, so ten characters give nine marks.
        QCOMPARE(ColoredForm::colors(*form), u"T.T..TT.T"_qs);
        // The editor font, as typed text has it.
        for (const int style : { styleAt(box, 0), styleAt(box, 1) }) {
            // Positions 0 and 1 hold '<' and 'p', so both the tag style and the text style are
            // checked.
            QCOMPARE(styleFont(box, style), box.Font().Name);
            // Scintilla gives the fractional size in hundredths of a point.
            QCOMPARE(ScintillaCalls(box).styleSizeFractional(style),
                     long(qRound(box.Font().Size * 100)));
        }
        // The paste also leaves the converted form on the clipboard for other programs.
        QVERIFY(readClipboard().hasRtf);
    }

    void bareLineFeedsPasteAsLinesOfTheDocument()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setEolMode(QsciScintilla::EolWindows);
        QGuiApplication::clipboard()->setText(u"a\nb\n"_qs);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.Text(), u"a\r\nb\r\n"_qs);
    }

    void vWithoutCtrlConvertsAndTypesTheLetter()
    {
        const auto form = m_program.start();
        QGuiApplication::clipboard()->setText(u"<b>"_qs);

        QTest::keyClicks(form->RichTextBox1, u"v"_qs);

        // Only the letter goes in: without Ctrl the key converts the clipboard but does not paste
        // it.
        QCOMPARE(form->RichTextBox1->Text(), u"v"_qs);
        // The conversion follows the letter.
        QTRY_VERIFY(readClipboard().hasRtf);
        // The conversion adds RTF beside the plain text and must not change that text.
        QCOMPARE(readClipboard().text, u"<b>"_qs);
    }

    void otherKeysThanVConvertNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("entered");

        // This enters the clipboard's text but must leave no RTF behind, so it is not pasting as
        // such that converts.
        QTest::newRow("Shift+Insert pastes")
            << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << u"<b>"_qs;
        QTest::newRow("another letter") << int(Qt::Key_C) << int(Qt::NoModifier) << u"c"_qs;
    }
    void otherKeysThanVConvertNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, entered);
        const auto form = m_program.start();
        QGuiApplication::clipboard()->setText(u"<b>"_qs);

        QTest::keyClick(form->RichTextBox1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A conversion would follow from the event loop, as V's does.
        QCoreApplication::processEvents();

        QCOMPARE(form->RichTextBox1->Text(), entered);
        QVERIFY(!readClipboard().hasRtf);
    }

    void doubleByteTagCharacterPastesInTheTagColor()
    {
        // The tag characters include a kana of three UTF-8 bytes, so matching tags by single bytes
        // would not do.
        const auto form = m_program.start(u"<>あ"_qs);
        QGuiApplication::clipboard()->setText(u"<あ>"_qs);

        QTest::keyClick(form->RichTextBox1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ColoredForm::colors(*form), u"TTT"_qs);

        // Coloring at paste time and recoloring the whole text must agree, or colors would jump at
        // the next recoloring.
        form->RecolorAll();
        QCOMPARE(ColoredForm::colors(*form), u"TTT"_qs);
    }

    void richTextFromAWordProcessorKeepsItsFormats()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        auto *data = new QMimeData;
        data->setData(u"text/rtf"_qs, fixture(u"libreoffice-japanese.rtf"_qs));
        // A paste that wrongly took the plain form would bring this text, and the search for the
        // red words below would give -1.
        data->setText(u"unused plain form"_qs);
        QGuiApplication::clipboard()->setMimeData(data);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        const long red = bytePositionOf(box, u"赤い太字"_qs);
        QVERIFY(red >= 0);
        const ScintillaCalls sci(box);
        const int style = styleAt(box, red);
        // The low byte is red, so this is a dark red of 192.
        QCOMPARE(sci.styleFore(style), Color(0x0000C0));
        QCOMPARE(sci.styleBold(style), true);
        // The clipboard's rich text was not replaced.
        QCOMPARE(readClipboard().rtf, fixture(u"libreoffice-japanese.rtf"_qs));

        const long struck = bytePositionOf(box, u"大きな取消線"_qs);
        sci.setIndicatorCurrent(Strikethrough::kPastedIndicator);
        // Strikethrough lies in an indicator beside the style, so it is asked for by position: 1
        // inside the struck words, 0 at the red ones.
        QCOMPARE(sci.indicatorValueAt(Strikethrough::kPastedIndicator, struck), 1L);
        QCOMPARE(sci.indicatorValueAt(Strikethrough::kPastedIndicator, red), 0L);
    }

    void ownConversionPastesWhatItsRtfReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup and kana") << u"<p>あ\r\n</p>"_qs;
        QTest::newRow("bare line feeds") << u"a\nb\n"_qs;
        // All three are RTF syntax and have to be escaped on writing and restored on reading.
        QTest::newRow("braces and backslash") << u"{x}\\<"_qs;
        // The emoji is two UTF-16 units in the QString but one character of four bytes in UTF-8,
        // so its halves must be joined again on reading.
        QTest::newRow("beyond code page 932") << u"é€😀ｱ"_qs;
    }
    void ownConversionPastesWhatItsRtfReadsBack()
    {
        QFETCH(QString, text);
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        // The comparison with RtfReader's text covers line breaks too, so the document's line
        // ending is fixed first.
        box.setEolMode(QsciScintilla::EolUnix);
        QGuiApplication::clipboard()->setText(text);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        // The clipboard holds what RtfMake writes, byte for byte.
        QCOMPARE(readClipboard().rtf, RtfMake(text, form->tagColoring()));
        QCOMPARE(box.Text(), QString::fromUtf8(RtfReader::read(readClipboard().rtf).utf8));
    }

    // Three cases share one RTF and differ in what is offered with it. It counts as a conversion
    // when it fits the plain text beside it exactly, whatever colors and tags it was made with;
    // then this form's own rule and font apply. Otherwise it goes in as foreign rich text.
    void conversionIsKnownByItsContentWhoeverMadeIt()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        // Another window's conversion, with other colors and tags.
        const QByteArray theirs = RtfMake(u"<a>/b"_qs, { 0x123456, 0x00FF00, u"ab"_qs });

        offer(u"<a>/b"_qs, theirs);
        box.paste();
        // By their tags "ab" the letters would be colored; by this form's rule the brackets and
        // the slash are.
        QCOMPARE(ColoredForm::colors(*form), u"T.TT."_qs);
        QCOMPARE(styleFont(box, styleAt(box, 0)), box.Font().Name);

        // Plain text beside it that is not its text: foreign rich text.
        box.selectAll();
        box.removeSelectedText();
        offer(u"<a>/c"_qs, theirs);
        box.paste();
        // The text ends in b, not c, so it came from the RTF and not from the plain text.
        QCOMPARE(box.Text(), u"<a>/b"_qs);
        QCOMPARE(styleFont(box, styleAt(box, 0)), u"ＭＳ ゴシック"_qs);
        // Position 1 is the letter a, a tag character in their rule, so it shows their tag color.
        QCOMPARE(ScintillaCalls(box).styleFore(styleAt(box, 1)), Color(0x00FF00));

        // The conversion with a byte more after it is not the conversion.
        box.selectAll();
        box.removeSelectedText();
        // The plain text fits again, so only the extra byte at the end can make the difference.
        offer(u"<a>/b"_qs, theirs + "x");
        box.paste();
        QCOMPARE(styleFont(box, styleAt(box, 0)), u"ＭＳ ゴシック"_qs);
    }

    void ownConversionInThisProcessPastesWithoutMakingItsRtf()
    {
        const auto form = m_program.start();
        int made = 0;
        // The RTF comes from a function that runs when somebody asks for it. Its text "other"
        // differs from "<a>" on purpose, so a paste that used it would show in the box.
        Clipboard::setTextAndRtf(u"<a>"_qs, [&made] {
            ++made;
            return QByteArray(R"({\rtf1 other})");
        });

        form->RichTextBox1->paste();

        QCOMPARE(made, 0);
        QCOMPARE(form->RichTextBox1->Text(), u"<a>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T"_qs);
        // Another program asking still gets it.
        QCOMPARE(readClipboard().rtf, QByteArray(R"({\rtf1 other})"));
        // The count was 0 after the paste, so this one call came from reading the clipboard just
        // above.
        QCOMPARE(made, 1);
    }

    void richTextWithoutTextPastesThePlainText()
    {
        const auto form = m_program.start();
        // The RTF format is offered but holds no bytes, so the paste has to fall back to the plain
        // text.
        offer(u"<i>"_qs, QByteArray());
        QTest::keyClick(form->RichTextBox1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->RichTextBox1->Text(), u"<i>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T"_qs);
    }

    void richTextLineBreaksTakeTheDocumentsLineEnding_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("eol");
        QTest::newRow("CR LF") << int(QsciScintilla::EolWindows) << u"\r\n"_qs;
        QTest::newRow("LF") << int(QsciScintilla::EolUnix) << u"\n"_qs;
        QTest::newRow("CR") << int(QsciScintilla::EolMac) << u"\r"_qs;
    }
    void richTextLineBreaksTakeTheDocumentsLineEnding()
    {
        QFETCH(int, mode);
        QFETCH(QString, eol);
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setEolMode(QsciScintilla::EolMode(mode));
        // A paragraph mark, a lone CR and a CR LF, in runs of two colors.
        offer(u"unused plain form"_qs,
              R"({\rtf1\uc0{\colortbl;\red255\green0\blue0;}a\par\cf1 b\u13 c\u13\u10 d\cf0 e})");

        box.paste();

        // The \par comes before \cf1, so the first line end has the text color, while the other
        // two lie inside the red run. \cf0 goes back to the default, which shows as the editor's
        // text color.
        const QList<std::pair<QString, Color>> runs
            = { { u"a"_qs + eol, ColoredForm::kText },
                { u"b"_qs + eol + u"c"_qs + eol + u"d"_qs, Color(0x0000FF) },
                { u"e"_qs, ColoredForm::kText } };
        QString text;
        QList<Color> colors;
        for (const auto &[runText, color] : runs) {
            text += runText;
            // One entry a byte, to match foreColors(): with CR LF the middle run has three letters
            // and two line ends, so seven entries.
            colors += QList<Color>(runText.toUtf8().size(), color);
        }
        QCOMPARE(box.Text(), text);
        QCOMPARE(foreColors(box), colors);
    }

    void undoAndRedoGiveRichTextItsFormatsBack()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QTest::keyClicks(&box, u"<x>"_qs);
        offer(u"unused plain form"_qs, fixture(u"libreoffice-japanese.rtf"_qs));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        const QString pasted = box.Text();
        const QStringList shown = formats(box);
        // Three characters were typed before, so more than three entries prove that the paste
        // brought something to compare.
        QVERIFY(shown.count() > 3);

        box.undo();
        QCOMPARE(box.Text(), u"<x>"_qs);
        box.redo();
        QCOMPARE(box.Text(), pasted);
        // Formats are compared by what they show and not by style number, so a redo is free to use
        // other numbers for the same look.
        QCOMPARE(formats(box), shown);

        // A deletion of part of it, undone.
        box.setSelStart(2);
        // Leaves two characters at each end. The cut thus starts at the typed '>' and runs into
        // the pasted text, so the undo has to restore both kinds of styles.
        box.setSelLength(box.TextLength() - 4);
        QTest::keyClick(&box, Qt::Key_Delete);
        box.undo();
        QCOMPARE(box.Text(), pasted);
        QCOMPARE(formats(box), shown);
    }

    void stylesThatNoCharacterUsesAreFreedForNewColors()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        // Colors 0x10 to 0x19F, one a character. Scintilla has at most 256 styles, so not every
        // character can get a style of its own.
        offer({}, manyColors(400, 0x10));
        box.paste();
        QCOMPARE(box.TextLength(), 400);
        const QList<Color> first = foreColors(box);
        // More colors than styles: the first ones show as they are.
        for (int i = 0; i < 200; ++i)
            QCOMPARE(first[i], Color(0x10 + i));

        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        // None of these colors occurred in the first paste, so each needs a style that the
        // deletion above has set free.
        offer({}, manyColors(20, 0x400000));
        box.paste();
        QList<Color> own;
        for (int i = 0; i < 20; ++i)
            own << Color(0x400000 + i);
        // All twenty must be exact here, whereas the first paste was only held to its first 200.
        QCOMPARE(foreColors(box), own);

        // The first undo takes back the second paste, the next one the deletion. The 400
        // characters must then show their old colors, although styles they used may have been
        // given to other colors in between.
        box.undo();
        QCOMPARE(box.Text(), QString());
        box.undo();
        QCOMPARE(box.TextLength(), 400);
        QCOMPARE(foreColors(box), first);
    }

    // The twins of the text and tag styles are no free numbers: a full table
    // frees and hands out others, and long runs keep their colors.
    void aFullStyleTableLeavesLongRunsAlone()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        const QString line = QString(200, u'a') + QString(100, u'<');
        QGuiApplication::clipboard()->setText(line);
        box.paste();
        // Taken before the style table fills up, as the measure for each later check of these 300
        // characters.
        const QString rule = ColoredForm::colors(*form);
        QCOMPARE(rule, QString(200, u'.') + QString(100, u'T'));

        // The two rounds use separate ranges, 0x10 to 0x19F and 0x400000 to 0x40018F, so the
        // second cannot simply find the first one's colors again.
        for (const Color first : { 0x10, 0x400000 }) {
            offer({}, manyColors(400, first));
            box.paste();
            QCOMPARE(box.TextLength(), line.size() + 400);
            // Only the part before the paste is compared; the new characters may show other
            // colors.
            QCOMPARE(ColoredForm::colors(*form).left(line.size()), rule);
            // Gone, so that the next colors need freed styles.
            box.setSelStart(line.size());
            // Exactly the pasted characters, so the 300 before them remain and the next paste
            // lands behind them again.
            box.setSelLength(400);
            QTest::keyClick(&box, Qt::Key_Delete);
        }
        QCOMPARE(ColoredForm::colors(*form), rule);
    }

    void caretIsInViewAfterALargePaste_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");

        QTest::newRow("Ctrl+V, converted") << int(Qt::ControlModifier) << int(Qt::Key_V);
        QTest::newRow("Shift+Insert, plain") << int(Qt::ShiftModifier) << int(Qt::Key_Insert);
    }
    void caretIsInViewAfterALargePaste()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QString text;
        for (int line = 0; line < 2000; ++line)
            text += u"<p>%1 行目</p>\n"_qs.arg(line);
        // The 2000 lines each end in a line feed, so the x's stand on a line of their own, number
        // 2000 counting from zero. No line feed follows them, which leaves the caret at the far
        // right of that line.
        QGuiApplication::clipboard()->setText(text + QString(400, u'x'));

        QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const ScintillaCalls sci(box);
        const long caret = sci.currentPos();
        const long line = sci.lineFromPosition(caret);
        const long first = sci.firstVisibleLine();
        QCOMPARE(line, 2000L);
        QVERIFY(first <= line);
        // linesOnScreen() is a count, so the last line in view is one less than the sum.
        QVERIFY(line < first + sci.linesOnScreen());
        // The end of the long last line too.
        const long x = sci.pointFromPosition(caret).x();
        // The x's make the last line long, so scrolling down alone is not enough: the view has to
        // follow the caret sideways as well.
        QVERIFY(x >= 0 && x <= box.viewport()->width());
    }

    void busyCursorShowsWhileALargePageIsFetchedAndInserted()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QString page = u"<html><body>\n"_qs;
        // Counts UTF-16 units, the same measure as the length check after the paste; in UTF-8 the
        // page is larger still because of the kana and kanji.
        while (page.size() < 10 * 1024 * 1024)
            page += u"<p class=\"x\">日本語のページ & text</p>\n"_qs;
        QList<std::optional<Qt::CursorShape>> shapes;
        auto *data = new WatchedMimeData(shapes);
        data->setText(page);
        QGuiApplication::clipboard()->setMimeData(data);
        // The second place where the shape is noted: WatchedMimeData covers the fetching, this
        // covers the moment the box reports its new text.
        connect(&box, &RichTextBox::Change, this, [&] { shapes << overrideShape(); });

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(box.TextLength(), page.size());
        // Without any entry the loop below would pass without having checked a thing.
        QVERIFY(!shapes.isEmpty());
        for (const std::optional<Qt::CursorShape> &shape : shapes)
            QCOMPARE(shape, std::optional(Qt::WaitCursor));
        // The override has to be taken off again, or the whole application would go on showing the
        // busy cursor.
        QCOMPARE(overrideShape(), std::nullopt);
    }

    void pasteIsOneUndoStepAndReplacesTheSelection()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QTest::keyClicks(&box, u"xyz"_qs);
        box.setSelStart(1);
        box.setSelLength(1);
        QGuiApplication::clipboard()->setText(u"<i>"_qs);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.Text(), u"x<i>z"_qs);
        // The caret stands behind the pasted text: it began at 1 and is three characters long.
        QCOMPARE(box.SelStart(), 4);

        // A single undo has to bring back the y too, so removing the selection and inserting the
        // text must form one step.
        box.undo();
        QCOMPARE(box.Text(), u"xyz"_qs);
    }
};

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
