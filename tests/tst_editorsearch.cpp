/*
 * Checks the editor's search support on a box without a main window: replacing, marking and
 * selecting matches, seeding a search, and the context menu. fill() gives each box the same colors
 * and tag rule, so that expected colors can be written as letter patterns. Matches and
 * replacements are placed by byte offsets into the UTF-8 text, while colorPattern() gives a letter
 * per character and byteColors() a letter per byte. Change signals and undo availability show how
 * many steps an edit made.
 */
#include "EditorColors.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "SearchMarks.h"
#include "TagSet.h"
#include "TestSettings.h"
#include "TwinPieces.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using TestSettings::kTag;
using TestSettings::kTags;
using TestSettings::kText;
// Differs from both kText and kTag, so text colored by hand shows as ? in the patterns and stands
// apart from what the rule colored.
constexpr Color kGreen = 0x00FF00;

// An editor with the tests' colors and tag rule, holding text.
void fill(RichTextBox &box, const QString &text)
{
    box.setStyleColors(kText, kTag);
    box.setTagRule(std::make_shared<const TagSet>(kTags));
    box.setText(text);
}

QString marks(const RichTextBox &box)
{
    QString pattern;
    const ScintillaCalls sci(box);
    for (long i = 0; i < sci.length(); ++i)
        pattern += sci.indicatorValueAt(SearchMarks::kIndicator, i) ? u'M' : u'.';
    return pattern;
}

// A letter a byte: T the tag color, . the text color, ? another.
QString byteColors(const RichTextBox &box)
{
    const ScintillaCalls sci(box);
    QString pattern(sci.length(), u'?');
    for (long i = 0; i < sci.length(); ++i) {
        const Color fore = sci.styleFore(sci.styleAt(i));
        pattern[i] = fore == kTag ? u'T' : fore == kText ? u'.' : u'?';
    }
    return pattern;
}

} // namespace

class TestEditorSearch : public QObject
{
    Q_OBJECT

private slots:
    // The new text takes the rule, the text between keeps its own styles
    // (green here), and one undo brings the exact bytes and styles back.
    void replaceAllIsOneUndoStepAndStylesOnlyTheNewText()
    {
        RichTextBox box;
        fill(box, u"ab xx ab\r\nab"_qs);
        // Both x, bytes 3 and 4, turn green. The pattern below has 11 letters for 12 bytes, as CR
        // LF counts as one.
        box.setSelection(0, 3, 0, 5);
        box.setSelColor(kGreen);
        const QByteArray before = box.utf8().toByteArray();
        QCOMPARE(colorPattern(box, kText, kTag), u"...??......"_qs);
        QSignalSpy changes(&box, &RichTextBox::Change);

        // Starts are offsets in the text as it was, not moved by earlier replacements: ab stands
        // at 0, 6 and 10. The empty replacement deletes its match, and the last puts four bytes,
        // two characters, in place of two.
        box.replaceAll({ { 0, 2, "<p>" }, { 6, 2, "" }, { 10, 2, "\xE3\x81\x82/" } });

        QCOMPARE(box.utf8().toByteArray(), QByteArray("<p> xx \r\n\xE3\x81\x82/"));
        QCOMPARE(colorPattern(box, kText, kTag), u"T.T.??...T"_qs);
        QCOMPARE(changes.count(), 1);
        QVERIFY(box.isUndoAvailable());
        box.undo();
        QCOMPARE(box.utf8().toByteArray(), before);
        QCOMPARE(colorPattern(box, kText, kTag), u"...??......"_qs);
        // Filling the box may itself have left an undo step. If so, undoing it must empty the box,
        // which shows that replaceAll() left nothing further to undo.
        QVERIFY(!box.isUndoAvailable() || (box.undo(), box.utf8().isEmpty()));
    }

    // Many matches, some lines added or removed: undo and redo each are one
    // Change and give back the exact bytes and colors, the rule's for the new
    // text, the kept green between, and no long run of one style.
    void replaceAllUndoesAndRedoesAsOneChange_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replacement");
        // Where in the line two bytes are green: in a match, its undo brings them back.
        QTest::addColumn<int>("green");
        QTest::newRow("many matches") << QByteArray("<li>zelk1 some words of text</li>\r\n")
                                      << QByteArray("zelk1") << QByteArray("a<b>=c") << 5;
        // é is shaped with its neighbours: its runs are cut only every few bytes.
        const QByteArray shaped = QString(u"é"_qs.repeated(20)).toUtf8();
        QTest::newRow("inside long runs")
            << shaped + "xxxxx" + shaped + "\n"
            << QByteArray("xxxxx") << QString(u"ééé"_qs).toUtf8() << 0;
        QTest::newRow("lines added")
            << QByteArray("a; b; c\n") << QByteArray(";") << QByteArray("\r\n<p>") << 2;
        QTest::newRow("lines removed")
            << QByteArray("<td>cell</td>\r\n") << QByteArray("</td>\r\n") << QByteArray(" ") << 4;
        // Every byte in a match: new texts side by side, from the text's first byte to its last.
        QTest::newRow("adjacent matches, start to end")
            << QByteArray("ab") << QByteArray("ab") << QByteArray("x y") << 0;
    }
    void replaceAllUndoesAndRedoesAsOneChange()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replacement);
        QFETCH(int, green);
        const QByteArray before = line.repeated(10'000);
        RichTextBox box;
        fill(box, QString::fromUtf8(before));
        box.resize(400, 200);
        box.show();
        const ScintillaCalls sci(box);
        const long greenStart = long(line.size()) * 5000 + green;
        sci.setSelection(greenStart, greenStart + 2);
        box.setSelColor(kGreen);
        sci.gotoPos(long(before.size()));
        const QString colorsBefore = byteColors(box);
        const long linesBefore = box.lineCount();

        QList<TextReplacement> replacements;
        QByteArray after;
        QString colorsAfter;
        QString ruleColors;
        for (const char byte : replacement)
            ruleColors += kTags.contains(QChar(byte)) ? u'T' : u'.';
        // Builds the expected text and colors beside the replacements, one kept stretch at a time.
        // In "a; b; c" the first match is at 1, so a is kept, and the search goes on from 2 to
        // find the next at 4. Matches never overlap.
        for (qsizetype at = 0, next; (next = before.indexOf(find, at)) >= 0;
             at = next + find.size()) {
            replacements.append({ long(next), long(find.size()), replacement });
            after += before.mid(at, next - at) + replacement;
            colorsAfter += colorsBefore.mid(at, next - at) + ruleColors;
        }
        const qsizetype tail = replacements.last().start + find.size();
        after += before.mid(tail);
        colorsAfter += colorsBefore.mid(tail);
        // Only the two green bytes may have a color outside the rule's two, so a ? in the expected
        // colors stands for kept green.
        QCOMPARE(colorsBefore.count(u'?'), 2);
        QSignalSpy changes(&box, &RichTextBox::Change);

        box.replaceAll(replacements);
        QCOMPARE(box.utf8(), after);
        QCOMPARE(byteColors(box), colorsAfter);
        QCOMPARE(changes.count(), 1);
        const long linesAfter = box.lineCount();
        QCOMPARE(linesAfter == linesBefore, find.count('\n') == replacement.count('\n'));
        QVERIFY(longestRuleRun(box) <= TwinPieces::kPieceBytes + 1);

        // Two rounds of undo and redo; ending on redo leaves the replaced text for the typing
        // below. An undo must leave nothing more to undo, so neither the filling nor the green
        // counts as a step here.
        for (const bool undo : { true, false, true, false }) {
            changes.clear();
            undo ? box.undo() : box.redo();
            QCOMPARE(box.utf8(), undo ? before : after);
            QCOMPARE(byteColors(box), undo ? colorsBefore : colorsAfter);
            QCOMPARE(changes.count(), 1);
            QCOMPARE(box.lineCount(), undo ? linesBefore : linesAfter);
            QCOMPARE(box.isUndoAvailable(), !undo);
            QCOMPARE(box.isRedoAvailable(), undo);
            QVERIFY(longestRuleRun(box) <= TwinPieces::kPieceBytes + 1);
            // The caret was left at the end of the old text. After each step it must lie no
            // earlier than the first match and within the text, even if that got shorter.
            QVERIFY(sci.currentPos() >= replacements.first().start);
            QVERIFY(sci.currentPos() <= sci.length());
            QCOMPARE(box.TextLength(), int(box.Text().size()));
        }
        // Heard again: a typed character is an edit of its own.
        changes.clear();
        QTest::keyClicks(&box, u"<"_qs);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(byteColors(box).at(sci.currentPos() - 1), u'T');
    }

    void replaceBytesIsOneUndoStepTakingTheRule()
    {
        RichTextBox box;
        fill(box, u"one two"_qs);
        // Takes start and end, where replaceAll() takes start and length: bytes 4 up to 7 are the
        // word two.
        box.replaceBytes(4, 7, "<b>");
        QCOMPARE(box.Text(), u"one <b>"_qs);
        QCOMPARE(colorPattern(box, kText, kTag), u"....T.T"_qs);
        box.undo();
        QCOMPARE(box.Text(), u"one two"_qs);
    }

    void marksAreAnIndicatorClearedByEscape()
    {
        RichTextBox box;
        fill(box, u"a<b a<b"_qs);
        box.show();
        // Each mark is a start and a length in bytes. A second call replaces the marks of the
        // first, and moving the caret leaves them in place.
        box.markFound({ { 1, 1 }, { 5, 1 } });
        QCOMPARE(marks(box), u".M...M."_qs);
        // The styles, which carry the colors, are left alone.
        QCOMPARE(colorPattern(box, kText, kTag), u".T...T."_qs);
        box.markFound({ { 0, 1 } });
        QCOMPARE(marks(box), u"M......"_qs);
        QTest::keyClick(&box, Qt::Key_Right);
        QCOMPARE(marks(box), u"M......"_qs);
        QTest::keyClick(&box, Qt::Key_Escape);
        QCOMPARE(marks(box), u"......."_qs);
    }

    void foundTextIsSelectedAndInViewWithLinesAround_data()
    {
        QTest::addColumn<int>("line");
        QTest::newRow("far below") << 700;
        QTest::newRow("near the end") << 998;
        QTest::newRow("back near the start") << 1;
    }

    void foundTextIsSelectedAndInViewWithLinesAround()
    {
        QFETCH(int, line);
        RichTextBox box;
        QString text;
        for (int i = 0; i < 1000; ++i)
            text += u"line %1\n"_qs.arg(i, 4, 10, QChar(u'0'));
        fill(box, text);
        box.resize(400, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const ScintillaCalls sci(box);
        // Starting from the middle makes every row scroll: down for 700 and 998, up for 1.
        sci.gotoPos(sci.positionFromLine(500));
        const long start = sci.positionFromLine(line) + 5;
        box.selectFound(start, start + 4);
        QCOMPARE(box.selectedText(), u"%1"_qs.arg(line, 4, 10, QChar(u'0')));
        const long first = sci.firstVisibleLine();
        const long last = first + sci.linesOnScreen() - 1;
        // Three lines of surroundings, cut off at the text's ends: 697 to 703 for 700, 0 to 4 for
        // 1, and 995 to 1000 for 998, where 1000 is the empty line after the last break.
        QVERIFY2(first <= std::max(line - 3, 0) && last >= std::min(line + 3, 1000),
                 qPrintable(u"lines %1-%2 in view"_qs.arg(first).arg(last)));
    }

    void selectionOrWordSeedsTheSearch()
    {
        RichTextBox box;
        fill(box, u"<p>日本語 text_1 x\nnext"_qs);
        const ScintillaCalls sci(box);
        // Byte 15 lies inside text_1: 3 bytes of tag, 9 for the three kanji and a space come
        // first, so the word starts at 13.
        sci.gotoPos(15);
        QCOMPARE(box.selectionOrWord(), u"text_1"_qs);
        // Covers the rest of the text, across the line break; only the part before the break comes
        // back.
        sci.setSelection(3, 26);
        QCOMPARE(box.selectionOrWord(), u"日本語 text_1 x"_qs);
    }

    // The main window's commands, after a separator at the menu's end;
    // one not given is disabled.
    void contextMenuOffersFindReplaceAndGoToLine()
    {
        RichTextBox box;
        fill(box, u"text"_qs);
        box.show();
        int found = 0;
        EditorCommands commands;
        commands.find = [&found] {
            ++found;
        };
        commands.replace = [] {
        };
        box.setEditorCommands(commands);
        QStringList labels;
        QList<bool> enabled;
        // The menu holds up sendEvent() below until it is closed, so a timer has to read and close
        // it from within. It tries every 5 ms until a popup is active.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions.last(7)) {
                labels << action->text();
                enabled << action->isEnabled();
            }
            menu->close();
            // Sixth from the end is the find entry, right after the separator; triggering it
            // raises found to 1.
            actions.at(actions.size() - 6)->trigger();
        });
        poll.start(5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                box.mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box.viewport(), &event);
        QCOMPARE(labels,
                 (QStringList { QString(), u"検索(&F)..."_qs, u"置換(&H)..."_qs,
                                u"指定行へ移動(&G)..."_qs, u"最近使ったファイル(&M)"_qs, QString(),
                                u"ライブ プレビュー(&L)"_qs }));
        QCOMPARE(enabled.last(6), (QList<bool> { true, true, false, false, true, false }));
        QCOMPARE(found, 1);
    }
};

QTEST_MAIN(TestEditorSearch)
#include "tst_editorsearch.moc"
