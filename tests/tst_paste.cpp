#include "ApplicationSetup.h"
#include "Clipboard.h"
#include "ColoredForm.h"
#include "Form1.h"
#include "RichTextBox.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZELK_TEST_DATA "/rtf/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

long bytePositionOf(const RichTextBox &box, const QString &text)
{
    const QByteArray utf8 = box.Text().toUtf8();
    return utf8.indexOf(text.toUtf8());
}

long styleAt(const RichTextBox &box, long position)
{
    return box.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position);
}

QString styleFont(const RichTextBox &box, long style)
{
    char name[256] = {};
    box.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name);
    return QString::fromUtf8(name);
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
    void initTestCase() { ApplicationSetup::afterApplication(); }
    void init() { QGuiApplication::clipboard()->clear(); }

    void plainTextPastedWithCtrlVArrivesColored()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setEolMode(QsciScintilla::EolWindows);
        QGuiApplication::clipboard()->setText(u"<p>あ\r\n</p>"_qs);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(box.Text(), u"<p>あ\r\n</p>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T..TT.T"_qs);
        // The RTF's own font 2 at 11.5 points.
        const long style = styleAt(box, 0);
        QCOMPARE(styleFont(box, style), u"ＭＳ ゴシック"_qs);
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style), 1150L);
        QVERIFY(Clipboard::hasRtf());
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

        QCOMPARE(form->RichTextBox1->Text(), u"v"_qs);
        QVERIFY(Clipboard::hasRtf());
        QCOMPARE(Clipboard::text(), u"<b>"_qs);
    }

    void shiftInsertPastesWithoutConverting()
    {
        const auto form = m_program.start();
        QGuiApplication::clipboard()->setText(u"<b>"_qs);

        QTest::keyClick(form->RichTextBox1, Qt::Key_Insert, Qt::ShiftModifier);

        QCOMPARE(form->RichTextBox1->Text(), u"<b>"_qs);
        QVERIFY(!Clipboard::hasRtf());
    }

    void doubleByteTagCharacterPastesInTheTextColor()
    {
        const auto form = m_program.start(u"<>あ"_qs);
        QGuiApplication::clipboard()->setText(u"<あ>"_qs);

        QTest::keyClick(form->RichTextBox1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ColoredForm::colors(*form), u"T.T"_qs);

        form->RecolorAll();
        QCOMPARE(ColoredForm::colors(*form), u"TTT"_qs);
    }

    void richTextFromAWordProcessorKeepsItsFormats()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        auto *data = new QMimeData;
        data->setData(u"text/rtf"_qs, fixture(u"libreoffice-japanese.rtf"_qs));
        data->setText(u"unused plain form"_qs);
        QGuiApplication::clipboard()->setMimeData(data);

        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);

        const long red = bytePositionOf(box, u"赤い太字"_qs);
        QVERIFY(red >= 0);
        const long style = styleAt(box, red);
        QCOMPARE(Color(box.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style)),
                 Color(0x0000C0));
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD, style), 1L);
        // The clipboard's rich text was not replaced.
        QCOMPARE(Clipboard::rtf(), fixture(u"libreoffice-japanese.rtf"_qs));

        const long struck = bytePositionOf(box, u"大きな取消線"_qs);
        box.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                          QsciScintillaBase::INDIC_CONTAINER + 1);
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                   QsciScintillaBase::INDIC_CONTAINER + 1, struck),
                 1L);
        QCOMPARE(box.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                   QsciScintillaBase::INDIC_CONTAINER + 1, red),
                 0L);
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
        QGuiApplication::clipboard()->setText(text + QString(400, u'x'));

        QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        const long caret = box.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long line = box.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
        const long first = box.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
        QCOMPARE(line, 2000L);
        QVERIFY(first <= line);
        QVERIFY(line < first + box.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        // The end of the long last line too.
        const long x = box.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret);
        QVERIFY(x >= 0 && x <= box.viewport()->width());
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
        QCOMPARE(box.SelStart(), 4);

        box.undo();
        QCOMPARE(box.Text(), u"xyz"_qs);
    }
};

QTEST_MAIN(TestPaste)
#include "tst_paste.moc"
