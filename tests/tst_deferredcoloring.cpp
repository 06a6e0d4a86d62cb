#include "EditorColors.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "SetColor.h"
#include "StyleTable.h"
#include "TagRule.h"
#include "TestSettings.h"
#include "TextReplacement.h"
#include "TwinPieces.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

using TestSettings::kTag;
using TestSettings::kTags;
using TestSettings::kText;
constexpr Color kGreen = 0x00C000;
constexpr int kLines = 4000;

// Numbered lines of markup and Japanese prose, far more than a view shows.
QString page()
{
    QString text;
    for (int line = 0; line < kLines; ++line)
        text += u"<p id=\"%1\">行%1の文、abc def</p>\r\n"_qs.arg(line);
    return text;
}

// A letter a character: T the tag color, . the text color, G green, ? another.
QString ruleColors(QStringView text, QStringView tags = kTags)
{
    QString pattern;
    for (const char32_t ch : text.toUcs4())
        pattern += ch < 0x10000 && tags.contains(QChar(char16_t(ch))) ? u'T' : u'.';
    return pattern;
}

// The colors of bytes [start, end) as Scintilla holds them: nothing is styled first.
QString heldColors(const RichTextBox &box, long start, long end, Color text = kText,
                   Color tag = kTag)
{
    QString pattern;
    const ScintillaCalls sci(box);
    // A character at a time, CR LF as two (Scintilla steps over both at once).
    for (long i = start; i < end; ++i) {
        if ((uchar(sci.charAt(i)) & 0xC0) == 0x80)
            continue;
        const Color fore = sci.styleFore(sci.styleAt(i));
        pattern += fore == tag ? u'T' : fore == text ? u'.' : fore == kGreen ? u'G' : u'?';
    }
    return pattern;
}

QString allColors(const RichTextBox &box, Color text = kText, Color tag = kTag)
{
    box.ensureStyled();
    return heldColors(box, 0, ScintillaCalls(box).length(), text, tag);
}

QString textOf(const RichTextBox &box, long start, long end)
{
    return QString::fromUtf8(box.utf8().sliced(start, end - start));
}

// The bytes of the lines in view.
std::pair<long, long> shownBytes(const RichTextBox &box)
{
    const ScintillaCalls sci(box);
    const long first = sci.firstVisibleLine();
    const long last = std::min(first + sci.linesOnScreen(), sci.lineCount() - 1);
    return { sci.positionFromLine(first), sci.positionFromLine(last) };
}

long lineStart(const RichTextBox &box, int line)
{
    return ScintillaCalls(box).positionFromLine(line);
}

// An editor as an open leaves it: the page loaded and recolored by the tests' rule.
class LoadedEditor
{
public:
    explicit LoadedEditor(const QString &text = page())
    {
        m_box.resize(640, 480);
        setEditorTagRule(m_box, m_rule);
        m_box.LoadText(text.toUtf8(), DocumentCodec::LineEnding::CrLf);
        RecolorAll(m_box, *m_rule);
    }

    RichTextBox &box() { return m_box; }

    bool show()
    {
        m_box.show();
        if (!QTest::qWaitForWindowExposed(&m_box))
            return false;
        paint();
        return true;
    }
    void paint() { m_box.viewport()->repaint(); }

private:
    std::shared_ptr<const TagRule> m_rule = std::make_shared<const TagRule>(kText, kTag, kTags);
    RichTextBox m_box;
};

enum class Meeting { Pasted, Typed, LinesBetween };
enum class Move { CtrlEnd, ScrollBar, GoToLine, PageDowns, KeyAtEndThenScrollBar };
enum class Edit {
    TypedDeep,
    TypedDeepUndone,
    InsertedAtStart,
    DeletedAtStart,
    DeletedAcrossStyledAndLeft,
    DeletedAcrossUndone,
    PastedDeep,
    ReplacedAll,
    ReplacedAllUndone,
    ReplacedAllRedone,
};

} // namespace

class TestDeferredColoring : public QObject
{
    Q_OBJECT

private slots:
    // What a recoloring leaves in view is styled before anything lays it
    // out or paints it: a long line shaped unstyled costs as much as its
    // load. A text of one line, and the last lines of a text, both count.
    void shownLinesAreStyledBeforeAnyPaint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("one long line") << u"<b>語</b> a"_qs.repeated(20'000) << 1;
        QTest::newRow("fewer lines than the view") << u"<p>行</p>\r\n"_qs.repeated(5) << 6;
        QTest::newRow("a page") << page() << kLines + 1;
    }
    void shownLinesAreStyledBeforeAnyPaint()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        LoadedEditor editor(text);
        const RichTextBox &box = editor.box();
        QCOMPARE(ScintillaCalls(box).lineCount(), lines);
        const auto [start, end] = shownBytes(box);
        const long shownEnd = lines == 1 ? ScintillaCalls(box).length() : end;
        QVERIFY(shownEnd > start);
        QCOMPARE(heldColors(box, start, shownEnd), ruleColors(textOf(box, start, shownEnd)));
    }

    // Scintilla asks for the styles of what it is about to show, from its
    // mark of what is styled, which every hand-over of styles moves on: the
    // mark has to come back for the text still left.
    void shownTextTakesTheRuleWhereverTheViewGoes_data()
    {
        QTest::addColumn<int>("move");
        QTest::newRow("Ctrl+End") << int(Move::CtrlEnd);
        QTest::newRow("scroll bar to the middle") << int(Move::ScrollBar);
        QTest::newRow("go to a line") << int(Move::GoToLine);
        QTest::newRow("Page Down, painted each time") << int(Move::PageDowns);
        QTest::newRow("a key typed at the end, then the scroll bar")
            << int(Move::KeyAtEndThenScrollBar);
    }
    void shownTextTakesTheRuleWhereverTheViewGoes()
    {
        QFETCH(int, move);
        LoadedEditor editor;
        RichTextBox &box = editor.box();
        QVERIFY(editor.show());
        QScrollBar &bar = *box.verticalScrollBar();
        switch (Move(move)) {
        case Move::CtrlEnd:
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            break;
        case Move::ScrollBar:
            bar.setValue(bar.maximum() / 2);
            break;
        case Move::GoToLine:
            box.goToLine(kLines * 3 / 4);
            break;
        case Move::PageDowns:
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(&box, Qt::Key_PageDown);
                editor.paint();
            }
            break;
        case Move::KeyAtEndThenScrollBar:
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            editor.paint();
            QTest::keyClicks(&box, u"a<"_qs);
            editor.paint();
            bar.setValue(bar.maximum() / 3);
            break;
        }
        editor.paint();
        const auto [start, end] = shownBytes(box);
        QVERIFY(start > 0 && end > start);
        QCOMPARE(heldColors(box, start, end), ruleColors(textOf(box, start, end)));
    }

    // The text left to color moves with each edit, whichever way it is
    // made, and never takes the rule over styles written since: a
    // selection far down is green from before the edit.
    void editsMoveWhatIsLeftToColor_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("typed deep") << int(Edit::TypedDeep);
        QTest::newRow("typed deep, undone") << int(Edit::TypedDeepUndone);
        QTest::newRow("inserted at the start") << int(Edit::InsertedAtStart);
        QTest::newRow("deleted at the start") << int(Edit::DeletedAtStart);
        QTest::newRow("deleted across styled and left") << int(Edit::DeletedAcrossStyledAndLeft);
        QTest::newRow("deleted across, undone") << int(Edit::DeletedAcrossUndone);
        QTest::newRow("plain text pasted deep") << int(Edit::PastedDeep);
        QTest::newRow("replace all") << int(Edit::ReplacedAll);
        QTest::newRow("replace all, undone") << int(Edit::ReplacedAllUndone);
        QTest::newRow("replace all, undone and redone") << int(Edit::ReplacedAllRedone);
    }
    void editsMoveWhatIsLeftToColor()
    {
        QFETCH(int, edit);
        LoadedEditor editor;
        RichTextBox &box = editor.box();
        const ScintillaCalls sci(box);
        const QString green = u"行3990の文"_qs;
        const long greenStart = long(box.utf8().indexOf(green.toUtf8()));
        sci.selectInPlace(greenStart, greenStart + long(green.toUtf8().size()));
        box.setSelColor(kGreen);
        const long deep = lineStart(box, kLines / 2) + 5;
        sci.selectInPlace(deep, deep);

        QList<TextReplacement> replacements;
        const QByteArray before = box.utf8().toByteArray();
        for (qsizetype at = before.indexOf("abc"); at >= 0; at = before.indexOf("abc", at + 1))
            replacements.append({ long(at), 3, "<a>bcd" });
        switch (Edit(edit)) {
        case Edit::TypedDeep:
            QTest::keyClicks(&box, u"x<y>"_qs);
            break;
        case Edit::TypedDeepUndone:
            QTest::keyClicks(&box, u"x<y>"_qs);
            box.undo();
            break;
        case Edit::InsertedAtStart:
            box.insertAt(u"<<新>>\r\n"_qs, 0, 0);
            break;
        case Edit::DeletedAtStart:
            sci.selectInPlace(0, 100);
            box.removeSelectedText();
            break;
        case Edit::DeletedAcrossStyledAndLeft:
        case Edit::DeletedAcrossUndone:
            box.ensureStyled(deep - 400, deep);
            sci.selectInPlace(lineStart(box, kLines / 2 - 5) + 3,
                              lineStart(box, kLines / 2 + 8) + 2);
            box.removeSelectedText();
            if (Edit(edit) == Edit::DeletedAcrossUndone)
                box.undo();
            break;
        case Edit::PastedDeep:
            QGuiApplication::clipboard()->setText(u"<q>\r\n引用</q>"_qs);
            box.paste();
            break;
        case Edit::ReplacedAll:
        case Edit::ReplacedAllUndone:
        case Edit::ReplacedAllRedone:
            box.replaceAll(replacements);
            if (Edit(edit) != Edit::ReplacedAll)
                box.undo();
            if (Edit(edit) == Edit::ReplacedAllRedone)
                box.redo();
            break;
        }

        const QString text = box.Text();
        QString expected = ruleColors(text);
        const qsizetype greenAt = text.indexOf(green);
        QVERIFY(greenAt > 0);
        expected.replace(greenAt, green.size(), QString(green.size(), u'G'));
        QCOMPARE(allColors(box), expected);
        // Pieces cut apart stay apart, or join one other at most.
        QVERIFY(longestRuleRun(box) <= 2 * TwinPieces::kPieceBytes);
    }

    void pastedRichTextKeepsItsFormatsWhenShown()
    {
        LoadedEditor editor;
        RichTextBox &box = editor.box();
        QVERIFY(editor.show());
        const long deep = lineStart(box, kLines / 2) + 3;
        ScintillaCalls(box).selectInPlace(deep, deep);
        auto *data = new QMimeData;
        data->setText(u"<g>緑</g>"_qs);
        data->setData(u"text/rtf"_qs,
                      R"({\rtf1\ansi{\colortbl;\red0\green192\blue0;}\cf1 <g>\u32209?</g>})");
        QGuiApplication::clipboard()->setMimeData(data);
        box.paste();
        editor.paint();

        const auto [start, end] = shownBytes(box);
        QVERIFY(start < deep && deep < end);
        const QString shown = textOf(box, start, end);
        QString expected = ruleColors(shown);
        const qsizetype pasted = shown.indexOf(u"<g>緑</g>"_qs);
        QVERIFY(pasted >= 0);
        expected.replace(pasted, 8, u"GGGGGGGG"_qs);
        QCOMPARE(heldColors(box, start, end), expected);
        QCOMPARE(allColors(box).count(u'G'), 8);
    }

    // Where text styled on its own meets text styled before, neither joins a
    // piece of the other, which Scintilla would then measure anew each time
    // (the letters here allow no cut but after 24 bytes: long pieces).
    void piecesStayApartWhereStyledTextMeets_data()
    {
        QTest::addColumn<int>("meeting");
        QTest::newRow("pasted in a line left to style") << int(Meeting::Pasted);
        QTest::newRow("typed in a line left to style") << int(Meeting::Typed);
        QTest::newRow("lines styled between lines left") << int(Meeting::LinesBetween);
    }
    void piecesStayApartWhereStyledTextMeets()
    {
        QFETCH(int, meeting);
        QString text;
        for (int line = 0; line < 60; ++line)
            text += QString(150 + line, u'д') + u"\r\n"_qs;
        LoadedEditor editor(text);
        RichTextBox &box = editor.box();
        // Below the lines the recoloring styled, those in view.
        const long middle = lineStart(box, 45) + 2 * 40;
        ScintillaCalls(box).selectInPlace(middle, middle);
        switch (Meeting(meeting)) {
        case Meeting::Pasted:
            QGuiApplication::clipboard()->setText(QString(30, u'д'));
            box.paste();
            break;
        case Meeting::Typed:
            for (int i = 0; i < 5; ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"д"_qs);
                QCoreApplication::sendEvent(&box, &press);
            }
            break;
        case Meeting::LinesBetween:
            for (int line = 10; line < 50; line += 3)
                box.ensureStyled(lineStart(box, line), lineStart(box, line) + 1);
            break;
        }
        QVERIFY(longestRuleRun(box) <= TwinPieces::kPieceBytes + 3);
        QCOMPARE(allColors(box), ruleColors(box.Text()));
    }

    // What the deletion takes is kept for its undo by its styles: text the
    // rule is still to color counts as the rule's, whatever it held before.
    void undoAfterARecolorGivesBackTheRuleNotTheFormatItReplaced()
    {
        LoadedEditor editor(u"ab<c>de"_qs);
        RichTextBox &box = editor.box();
        const ScintillaCalls sci(box);
        sci.selectInPlace(2, 5);
        box.setSelColor(kGreen);
        QCOMPARE(allColors(box), u"..GGG.."_qs);
        const auto rule = std::make_shared<const TagRule>(kText, kTag, kTags);
        RecolorAll(box, *rule);
        sci.selectInPlace(2, 5);
        box.removeSelectedText();
        box.undo();
        QCOMPARE(box.Text(), u"ab<c>de"_qs);
        QCOMPARE(allColors(box), u"..T.T.."_qs);
    }

    // An input method draws its preedit in the font QScintilla gives it, the
    // style's after the caret: the rule's, not a format it recolored.
    void inputMethodIsGivenTheFontOfTheRecoloredText()
    {
        LoadedEditor editor(u"ab"_qs);
        RichTextBox &box = editor.box();
        auto *data = new QMimeData;
        data->setText(u"XY"_qs);
        data->setData(u"text/rtf"_qs, R"({\rtf1\ansi\fs72 XY})");
        QGuiApplication::clipboard()->setMimeData(data);
        box.paste();
        const auto rule = std::make_shared<const TagRule>(kText, kTag, kTags);
        RecolorAll(box, *rule);
        box.setSelStart(0);
        const QFont font = static_cast<QWidget &>(box).inputMethodQuery(Qt::ImFont).value<QFont>();
        QCOMPARE(font.pointSize(), int(box.Font().Size));
    }

    // A new rule (the settings changed) colors all of it, what the first
    // one colored and what it left.
    void aSecondRecolorByAnotherRuleColorsAllByIt()
    {
        LoadedEditor editor;
        RichTextBox &box = editor.box();
        QVERIFY(editor.show());
        const QString tags = u"行の"_qs;
        const auto rule = std::make_shared<const TagRule>(kGreen, kText, tags);
        setEditorTagRule(box, rule);
        RecolorAll(box, *rule);
        QCOMPARE(allColors(box, kGreen, kText), ruleColors(box.Text(), tags));
    }
};

QTEST_MAIN(TestDeferredColoring)
#include "tst_deferredcoloring.moc"
