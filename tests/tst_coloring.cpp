/*
 * Starts the main form from given settings, changes its text in different ways and compares the
 * color of each editor position with a pattern. In a pattern T is a position in the tag color and
 * a dot one in the text color. The text arrives through calls, keys, input method events, undo and
 * paste, and the settings dialog changes the rule halfway through one test. Where a test does not
 * call RecolorAll or SetColor, the color must have come with the edit itself.
 */
#include "ApplicationSetup.h"
#include "ColoredForm.h"
#include "Form1.h"
#include "Form2.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "RichTextMime.h"
#include "RtfMake.h"
#include "ScintillaCalls.h"
#include "TagSet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestColoring : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    ColoredForm m_program;

    // As an input method brings text in: composed first, then committed.
    static void composeAndCommit(RichTextBox &box, const QString &text)
    {
        QInputMethodEvent composing(text, {});
        QCoreApplication::sendEvent(&box, &composing);
        // This event has no composed text, so it ends the composition; only its commit string
        // enters the document.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&box, &commit);
    }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }
    void wholeTextTakesTheTagRule_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // The set holds the characters at 0 (<), 7 (=) and 11 (>). The quotes at 8 and 10 are not
        // in it and stay plain.
        QTest::newRow("anchor with href")
            << u"<>/="_qs << u"<a href=\"x\">"_qs << u"T......T...T"_qs;
        QTest::newRow("closing tag") << u"<>/="_qs << u"</a>"_qs << u"TT.T"_qs;
        // Letters match by exact case: of a, b, A and B only the first and the last are in the
        // set.
        QTest::newRow("both cases in the set") << u"aB"_qs << u"abAB"_qs << u"T..T"_qs;
        QTest::newRow("only the lower case") << u"a"_qs << u"aA"_qs << u"T."_qs;
        QTest::newRow("double-byte tag character") << u"「"_qs << u"「あ」"_qs << u"T.."_qs;
        // The emoji is two UTF-16 units but one position, so the pattern has three places and not
        // four.
        QTest::newRow("emoji between tags") << u"<>"_qs << u"<😀>"_qs << u"T.T"_qs;
        // CR LF is one position of the editor, as it is one step of the caret.
        QTest::newRow("line endings") << u"<>"_qs << u"<\r\n>\n"_qs << u"T.T."_qs;
    }
    void wholeTextTakesTheTagRule()
    {
        QFETCH(QString, tags);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        const auto form = m_program.start(tags);
        QCOMPARE(form->TextTag, tags);
        form->RichTextBox1->setText(text);
        form->RecolorAll();
        QCOMPARE(ColoredForm::colors(*form), expected);
    }

    // Written empty, the set holds no character; only a missing key (or a
    // file that cannot be read) takes the prepared one.
    void storedTagSetColorsTheText_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");

        const QString text = u"<a href=\"x\">&amp;</a>"_qs;
        // The prepared set colors more than the brackets: in this text also = at 7, the quotes at
        // 8 and 10, & at 12, ; at 16 and / at 18.
        QTest::newRow("no Tags key: the prepared set")
            << QByteArray() << u"T......TT.TTT...TTT.T"_qs;
        QTest::newRow("Tags without \"=\": the prepared set")
            << QByteArray("Tags\r\n") << u"T......TT.TTT...TTT.T"_qs;
        QTest::newRow("Tags written empty: no tag characters")
            << QByteArray("Tags=\r\n") << QString(text.size(), u'.');
        // Quotes around a value do not belong to it, so not even the quotes in the text are
        // colored.
        QTest::newRow("Tags of quotes only: no tag characters")
            << QByteArray("Tags=\"\"\r\n") << QString(text.size(), u'.');
        QTest::newRow("Tags=<>") << QByteArray("Tags=<>\r\n") << u"T..........T.....T..T"_qs;
    }
    void storedTagSetColorsTheText()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);

        // The line under test comes last in the [TextColor] section, after two valid colors, so
        // the rows differ in the tag set alone.
        const auto form = m_program.startWith(
            "[TextColor]\r\ntxt=" + QByteArray::number(ColoredForm::kText)
            + "\r\nTag=" + QByteArray::number(ColoredForm::kTag) + "\r\n" + line);
        QVERIFY(form);
        form->RichTextBox1->setText(u"<a href=\"x\">&amp;</a>"_qs);
        form->RecolorAll();
        QCOMPARE(ColoredForm::colors(*form), expected);
        // Typed characters follow the same set.
        QTest::keyClicks(form->RichTextBox1, u"<b>"_qs);
        // The typed text goes in ahead of the old one, so the first three positions are its own.
        // The old text would show T.. there with a filled set, not T.T.
        QCOMPARE(ColoredForm::colors(*form).first(3),
                 expected.startsWith(u'T') ? u"T.T"_qs : u"..."_qs);
    }

    void storedColorThatIsNoNumberTakesThePreparedOne_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Color>("text");
        QTest::addColumn<Color>("tag");
        QTest::addColumn<Color>("back");

        // With red in the low byte, the prepared tag color 0xFF0000 is blue; the prepared text is
        // black on white.
        QTest::newRow("words") << QByteArray("txt=red\r\nTag=blue\r\nBack=white") << Color(0)
                               << Color(0xFF0000) << Color(0xFFFFFF);
        // Each key is judged by itself: Tag=255 is kept between two values that are refused. 12abc
        // does not count as 12, nor 1x as 1.
        QTest::newRow("digits then letters") << QByteArray("txt=12abc\r\nTag=255\r\nBack=1x")
                                             << Color(0) << Color(255) << Color(0xFFFFFF);
        // Only the form Windows programs wrote is hexadecimal.
        QTest::newRow("hexadecimal") << QByteArray("txt=0x80\r\nTag=&HFF\r\nBack=16711680")
                                     << Color(0) << Color(0xFF) << Color(0xFF0000);
        // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. The empty Back is no
        // number either.
        QTest::newRow("beyond 32 bits") << QByteArray("txt=4294967296\r\nTag=128\r\nBack=")
                                        << Color(0) << Color(128) << Color(0xFFFFFF);
    }
    void storedColorThatIsNoNumberTakesThePreparedOne()
    {
        QFETCH(QByteArray, stored);
        QFETCH(Color, text);
        QFETCH(Color, tag);
        QFETCH(Color, back);

        const auto form = m_program.startWith("[TextColor]\r\n" + stored + "\r\nTags=<>\r\n");
        QVERIFY(form);
        QCOMPARE(form->TextColor, text);
        QCOMPARE(form->TextTagColor, tag);
        QCOMPARE(form->RichTextBox1->BackColor(), back);
        // The values must reach the editor's styles too: style 0 carries the text color and the
        // background, style 1 the tag color.
        const ScintillaCalls sci(*form->RichTextBox1);
        QCOMPARE(sci.styleFore(0), text);
        QCOMPARE(sci.styleFore(1), tag);
        QCOMPARE(sci.styleBack(0), back);
    }

    void recoloringKeepsTheCaretAndIsNoEdit()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setText(u"<p>abc</p>"_qs);
        // Setting the text is itself an edit. Clearing the undo history and marking the text as
        // saved makes sure that what is found below comes from the recoloring.
        ScintillaCalls(box).emptyUndoBuffer();
        ScintillaCalls(box).setSavePoint();
        box.setSelStart(4);
        box.setSelLength(2);
        // Connected after the text is set, so that its change is not counted.
        QSignalSpy changes(&box, &RichTextBox::Change);

        form->RecolorAll();

        QCOMPARE(box.SelStart(), 4);
        // The selection of two characters is gone, and the caret stands where it began.
        QCOMPARE(box.SelText(), QString());
        QCOMPARE(ColoredForm::colors(*form), u"T.T...TT.T"_qs);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!box.isModified());
        QVERIFY(!box.isUndoAvailable());
    }

    void rangeIsInclusiveAndStartAfterEndColorsNothing()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setText(u"<a><b>"_qs);
        // Set text takes the rule: plain first, so only SetColor's range shows.
        box.restyleByRule(0, box.TextLength(), TagSet(QString()), ColoredForm::kText,
                          ColoredForm::kText);
        box.setSelStart(5);

        // Of positions 1 (a) and 2 (>) only the second is a tag character. The < at 0 and at 3 lie
        // just outside the range and stay plain.
        form->SetColor(1, 2);
        QCOMPARE(ColoredForm::colors(*form), u"..T..."_qs);

        // Taken the other way round, 3 to 5 would have colored the < at 3 and the > at 5.
        form->SetColor(5, 3);
        QCOMPARE(ColoredForm::colors(*form), u"..T..."_qs);
        QCOMPARE(box.SelStart(), 5);
        QCOMPARE(box.SelText(), QString());
    }

    void typedCharactersTakeTheirColorAsTheyAreTyped()
    {
        const auto form = m_program.start();
        QTest::keyClicks(form->RichTextBox1, u"<p>x</p>"_qs);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>x</p>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T.TT.T"_qs);
    }

    void controlKeysLeaveTheInsertionColor()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        // Return then inserts a single line feed, as the expected text has it.
        box.setEolMode(QsciScintilla::EolUnix);
        QTest::keyClicks(&box, u"<"_qs);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClick(&box, Qt::Key_Tab);
        QTest::keyClicks(&box, u"a"_qs);
        QTest::keyClick(&box, Qt::Key_Tab);
        QTest::keyClicks(&box, u"bc"_qs);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Return);

        QCOMPARE(box.Text(), u"<\n\ta\tb\n"_qs);
        // Line ends and tabs take the color of the character typed before them. Those after < are
        // in the tag color; from a on they are plain, and the c removed by Backspace changes
        // nothing.
        QCOMPARE(ColoredForm::colors(*form), u"TTT...."_qs);
    }

    void inputMethodTextTakesTheTagRule()
    {
        const auto form = m_program.start(u"<>あ"_qs);
        RichTextBox &box = *form->RichTextBox1;
        QTest::keyClicks(&box, u"<"_qs);

        // The two characters come in one commit but are judged one by one: the first is in the
        // set, the second is not.
        composeAndCommit(box, u"あい"_qs);
        QTest::keyClicks(&box, u">"_qs);

        QCOMPARE(box.Text(), u"<あい>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"TT.T"_qs);
    }

    void undoBringsTextBackColored()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QTest::keyClicks(&box, u"<b>x"_qs);
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.Text(), QString());

        // Scintilla's undo history keeps the text and not its styles, so the text that comes back
        // has to be colored anew.
        box.undo();
        QCOMPARE(box.Text(), u"<b>x"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T."_qs);
    }

    // The settings dialog's new tag characters and color reach every way of
    // coloring at once: the text there, typed and committed text, the
    // clipboard's conversion and what the paste of it brings.
    void newSettingsReachEveryWayOfColoringAtOnce()
    {
        constexpr Color kGreen = 0x00FF00;
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        QTest::keyClicks(&box, u"<a>"_qs);
        // The step is set up before the toolbar call because it runs while the dialog that call
        // opens is showing.
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *dialog = qobject_cast<Form2 *>(modal);
            QVERIFY(dialog);
            dialog->TagColor = kGreen;
            dialog->Text1->setText(u"a"_qs);
            QTest::mouseClick(dialog->Command3, Qt::LeftButton);
        } });
        form->Toolbar1_ButtonClick(4);
        // Checked without waiting: the dialog has been answered by the time the call returns.
        QVERIFY(answers.done());

        QTest::keyClicks(&box, u"a<"_qs);
        composeAndCommit(box, u"ba"_qs);
        // Plain text only, so the RTF found on the clipboard below was made by the paste.
        QGuiApplication::clipboard()->setText(u"<ab"_qs);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(RichTextMime::rtf(QGuiApplication::clipboard()->mimeData()),
                 RtfMake(u"<ab"_qs, { ColoredForm::kText, kGreen, u"a"_qs }));
        QCOMPARE(box.Text(), u"<a>a<ba<ab"_qs);
        // Each a is now in the tag color, also the one typed before the dialog, and the brackets
        // have become plain. The pattern is read with the new tag color, green.
        QCOMPARE(colorPattern(box, ColoredForm::kText, kGreen), u".T.T..T.T."_qs);
    }
};

QTEST_MAIN(TestColoring)
#include "tst_coloring.moc"
