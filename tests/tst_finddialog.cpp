/*
 * Drives the find and replace dialog of a real Form1 window by key presses and button clicks, then
 * checks the editor's selection, text, undo state and marks, and the messages in the dialog.
 * searching() prepares the window: it sets the text, opens the dialog with Ctrl+F or Ctrl+H and
 * fills in the pattern and check boxes. Widgets are then looked up by their Japanese captions
 * through labelled() and field(), and messages are read with said(). The histories live outside
 * the window in UserLists, so init() empties the search history before each test.
 */
#include "ApplicationSetup.h"
#include "ColoredForm.h"
#include "FindDialog.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "SearchMarks.h"
#include "UserLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window's open find or replace dialog.
FindDialog *dialogOf(const Form1 &form)
{
    // findChildren() also returns hidden dialogs, so visibility picks the open one. With none open
    // the result is null, which searching() checks before it touches a field.
    for (FindDialog *dialog : form.findChildren<FindDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The text has to match in full, mnemonic ampersand included; null means no such child. Hidden
// widgets are found too, which lets a test ask whether the replace field shows.
template<typename Widget> Widget *labelled(const QWidget &dialog, const QString &text)
{
    for (Widget *widget : dialog.findChildren<Widget *>()) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

// The field a label names, through its mnemonic's buddy.
QComboBox *field(const QWidget &dialog, const QString &label)
{
    const auto *name = labelled<QLabel>(dialog, label);
    return name ? qobject_cast<QComboBox *>(name->buddy()) : nullptr;
}

const QString kFindLabel = u"検索する文字列(&F):"_qs;
const QString kReplaceLabel = u"置換後の文字列(&I):"_qs;
const QString kFindNext = u"次を検索(&N)"_qs;
const QString kFindPrevious = u"前を検索(&P)"_qs;

// Everything the dialog says, in its labels, where they show.
QStringList said(const QWidget &dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        // Labels with a buddy are field captions and not messages, so they are left out. An empty
        // list thus means that the dialog says nothing at the moment.
        if (label->isVisible() && !label->text().isEmpty() && !label->buddy())
            texts << label->text();
    }
    return texts;
}

// A key in the editor, with its window active as a person's typing has it.
bool press(Form1 &form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    form.activateWindow();
    // activateWindow() merely asks for activation, so events are run until it has happened. If it
    // does not happen in time, no key is sent and the caller gets false.
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }))
        return false;
    form.RichTextBox1->setFocus();
    QTest::keyClick(form.RichTextBox1, key, modifiers);
    return true;
}

} // namespace

class TestFindDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;
    ColoredForm m_program;

    // The window with text in the editor, the caret at its start, and the
    // find (or replace) dialog open with pattern and the options checked.
    std::unique_ptr<Form1> searching(const QString &text, const QString &pattern,
                                     const QStringList &options = {}, bool replacing = false)
    {
        auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setText(text);
        // Setting the text could otherwise stay behind as an undo step, and the replace-all test
        // expects nothing left to undo after a single undo.
        ScintillaCalls(box).emptyUndoBuffer();
        // Searches start from the caret, so from 0 the first match in the text is the first one
        // found.
        ScintillaCalls(box).gotoPos(0);
        if (!press(*form, replacing ? Qt::Key_H : Qt::Key_F, Qt::ControlModifier))
            return form;
        FindDialog *dialog = dialogOf(*form);
        if (!dialog)
            return form;
        field(*dialog, kFindLabel)->setEditText(pattern);
        for (const QString &option : options)
            labelled<QCheckBox>(*dialog, option)->setChecked(true);
        return form;
    }

    static void click(const Form1 &form, const QString &button)
    {
        labelled<QPushButton>(*dialogOf(form), button)->click();
    }

    static void initMain() { ApplicationSetup::beforeApplication(); }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QVERIFY(m_config.isValid());
        // Set before the first window starts, so that configuration looked up through this
        // variable lands in the temporary directory and not in the home of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    // QTest runs this before each test and each data row. The refused expression and the 20-entry
    // limit are both checked against a list that starts empty. replaceHistory is not cleared, so
    // the test that reads it looks at the newest entry alone.
    void init() { UserLists::clear(u"searchHistory"_qs); }

    // Non-modal, with the word at the caret (or the selection) all selected
    // and the focus there; Ctrl+H adds the replace field and its buttons.
    void keysOpenTheDialogsWithTheWordAtTheCaret()
    {
        const auto form = m_program.start();
        RichTextBox &box = *form->RichTextBox1;
        box.setText(u"<p>hello world</p>"_qs);
        // Position 5 lies inside hello: <p> takes 0 to 2, h and e are 3 and 4. The X typed later
        // at the same caret therefore gives heXllo.
        ScintillaCalls(box).gotoPos(5);
        QVERIFY(press(*form, Qt::Key_F, Qt::ControlModifier));
        FindDialog *dialog = dialogOf(*form);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"検索"_qs);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parent(), form.get());
        QComboBox *find = field(*dialog, kFindLabel);
        QCOMPARE(find->currentText(), u"hello"_qs);
        QCOMPARE(find->lineEdit()->selectedText(), u"hello"_qs);
        // Focus arrives with events, hence the retry. An editable QComboBox is the focus proxy of
        // its line edit, so the box itself is what focusWidget() reports.
        QTRY_COMPARE(QApplication::focusWidget(), find);
        QVERIFY(!field(*dialog, kReplaceLabel)->isVisible());
        QVERIFY(labelled<QPushButton>(*dialog, kFindNext)->isDefault());

        // The editor takes keys while the dialog is open.
        box.setFocus();
        QTest::keyClicks(&box, u"X"_qs);
        QCOMPARE(box.Text(), u"<p>heXllo world</p>"_qs);

        // With the X typed in, world runs from 10 up to 15, one further than in the first text.
        ScintillaCalls(box).setSelection(10, 15);
        QVERIFY(press(*form, Qt::Key_H, Qt::ControlModifier));
        // Ctrl+H turns the open dialog into the replace dialog instead of making a second one, so
        // the find pointer taken above still holds.
        QCOMPARE(dialogOf(*form), dialog);
        QCOMPARE(dialog->windowTitle(), u"置換"_qs);
        QCOMPARE(find->currentText(), u"world"_qs);
        QVERIFY(field(*dialog, kReplaceLabel)->isVisible());
        QVERIFY(labelled<QPushButton>(*dialog, u"すべて置換(&A)"_qs)->isVisible());

        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    void f3BeforeAnySearchOpensTheFindDialog()
    {
        const auto form = m_program.start();
        QVERIFY(press(*form, Qt::Key_F3));
        QVERIFY(dialogOf(*form));
        QCOMPARE(dialogOf(*form)->windowTitle(), u"検索"_qs);
    }

    // Return is 次を検索; past the end the search goes on from the top and
    // says so, as back past the start; F3 and Shift+F3 repeat it.
    void searchesWrapAndSaySo()
    {
        // The matches lie at 0 to 2, 3 to 5 and 6 to 8, each line break taking one position.
        const auto form = searching(u"ab\nab\nab"_qs, u"ab"_qs);
        RichTextBox &box = *form->RichTextBox1;
        FindDialog &dialog = *dialogOf(*form);
        const ScintillaCalls sci(box);
        const auto selection = [&] {
            return std::pair(sci.selectionStart(), sci.selectionEnd());
        };

        QTest::keyClick(field(dialog, kFindLabel)->lineEdit(), Qt::Key_Return);
        QCOMPARE(selection(), std::pair(0L, 2L));
        QCOMPARE(said(dialog), QStringList());
        // Two clicks move from 0 over 3 to 6. The next one finds nothing further down and goes on
        // from the top.
        click(*form, kFindNext);
        click(*form, kFindNext);
        QCOMPARE(selection(), std::pair(6L, 8L));
        click(*form, kFindNext);
        QCOMPARE(selection(), std::pair(0L, 2L));
        QCOMPARE(said(dialog), QStringList { u"末尾まで検索したので先頭から検索しました"_qs });
        click(*form, kFindPrevious);
        QCOMPARE(selection(), std::pair(6L, 8L));
        QCOMPARE(said(dialog), QStringList { u"先頭まで検索したので末尾から検索しました"_qs });

        // Back from 6 gives 3 and forward again gives 6. Neither passes an end, so the earlier
        // wrap message has to be gone afterwards.
        QVERIFY(press(*form, Qt::Key_F3, Qt::ShiftModifier));
        QCOMPARE(selection(), std::pair(3L, 5L));
        QVERIFY(press(*form, Qt::Key_F3));
        QCOMPARE(selection(), std::pair(6L, 8L));
        QCOMPARE(said(dialog), QStringList());

        field(dialog, kFindLabel)->setEditText(u"zz"_qs);
        click(*form, kFindNext);
        QCOMPARE(selection(), std::pair(6L, 8L));
        QCOMPARE(said(dialog), QStringList { u"見つかりません"_qs });
    }

    // Each check box, through the dialog: what the first 次を検索 selects
    // (as characters of the text), or nothing.
    void eachOptionChangesWhatIsFound_data()
    {
        // An empty found column stands for no match: the test then expects an empty selection and
        // the 見つかりません message.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("found");

        const QString matchCase = u"大文字と小文字を区別する(&C)"_qs;
        const QString wholeWord = u"単語単位で探す(&W)"_qs;
        const QString regex = u"正規表現(&E)"_qs;
        const QString width = u"全角と半角を区別しない(&Z)"_qs;
        QTest::newRow("case folded") << u"x Abc"_qs << u"aBC"_qs << QStringList() << u"Abc"_qs;
        QTest::newRow("case kept")
            << u"Abc abc"_qs << u"abc"_qs << QStringList { matchCase } << u"abc"_qs;
        QTest::newRow("case kept, none")
            << u"Abc"_qs << u"abc"_qs << QStringList { matchCase } << QString();
        QTest::newRow("word") << u"cats cat"_qs << u"cat"_qs << QStringList { wholeWord }
                              << u"cat"_qs;
        // There is no space to mark the word; it begins where the hiragana の gives way to the
        // katakana テ.
        QTest::newRow("word in kana") << u"日本語のテキスト"_qs << u"テキスト"_qs
                                      << QStringList { wholeWord } << u"テキスト"_qs;
        // The underscore and the digit count as parts of the word, so cat does not stand alone
        // here.
        QTest::newRow("word, none")
            << u"a_cat1"_qs << u"cat"_qs << QStringList { wholeWord } << QString();
        QTest::newRow("regex") << u"a1 b22"_qs << u"[a-z]\\d{2}"_qs << QStringList { regex }
                               << u"b22"_qs;
        QTest::newRow("regex off") << u"a.c abc"_qs << u"a.c"_qs << QStringList() << u"a.c"_qs;
        // Half-width kana write the voiced mark as a character of its own: ｶﾞ is two characters
        // where ガ is one. Three characters of the pattern have to match five of the text, and the
        // selection spans all five.
        QTest::newRow("width") << u"ｶﾞｲﾄﾞ"_qs << u"ガイド"_qs << QStringList { width }
                               << u"ｶﾞｲﾄﾞ"_qs;
        QTest::newRow("width off") << u"ＡＢＣ"_qs << u"ABC"_qs << QStringList() << QString();
        // The full-width ＜ of the pattern has to match the plain < of the text, and [Ａ-Ｚ] still
        // has to work as a range. The selection holds the text's own characters, not the folded
        // ones.
        QTest::newRow("width and regex")
            << u"<Ｐ>"_qs << u"＜[Ａ-Ｚ]>"_qs << QStringList { width, regex } << u"<Ｐ>"_qs;
    }

    void eachOptionChangesWhatIsFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QStringList, options);
        QFETCH(QString, found);
        const auto form = searching(text, pattern, options);
        click(*form, kFindNext);
        QCOMPARE(form->RichTextBox1->SelText(), found);
        QCOMPARE(said(*dialogOf(*form)),
                 found.isEmpty() ? QStringList { u"見つかりません"_qs } : QStringList());
    }

    // Said next to the field, and nothing searched.
    void anInvalidExpressionIsRefusedInTheDialog()
    {
        // The text equals the pattern, so a literal search would have selected it; the empty
        // selection shows that nothing was searched. The position in the message counts from one:
        // the unmatched parenthesis is the third character.
        const auto form = searching(u"ab)c"_qs, u"ab)c"_qs, { u"正規表現(&E)"_qs });
        click(*form, kFindNext);
        QCOMPARE(form->RichTextBox1->SelText(), QString());
        QCOMPARE(said(*dialogOf(*form)),
                 QStringList { u"正規表現が正しくありません (3 文字目)"_qs });
        QCOMPARE(UserLists::read(u"searchHistory"_qs), QStringList());
    }

    // The new text takes the tag rule's colors, the rest keeps its own; one
    // undo brings back the exact bytes.
    void replaceAllIsOneUndoStepAndSaysHowMany()
    {
        // b> occurs four times, in both opening and both closing tags, which is the count in the
        // message below.
        const QString text = u"a<b>x</b>\r\n<b>y</b>"_qs;
        const auto form = searching(text, u"b>"_qs, {}, true);
        RichTextBox &box = *form->RichTextBox1;
        field(*dialogOf(*form), kReplaceLabel)->setEditText(u"i=>"_qs);
        const QByteArray before = box.utf8().toByteArray();
        click(*form, u"すべて置換(&A)"_qs);
        QCOMPARE(box.Text(), u"a<i=>x</i=>\r\n<i=>y</i=>"_qs);
        QCOMPARE(said(*dialogOf(*form)), QStringList { u"4 件置換しました"_qs });
        // CR LF is one place of the pattern.
        QCOMPARE(ColoredForm::colors(*form), u".T.TT.TT.TT.T.TT.TT.TT"_qs);
        // The flag is true while there is nothing to save, so false means that the replacement
        // counts as a change.
        QVERIFY(!form->RichTextChgFlg());
        box.undo();
        QCOMPARE(box.utf8().toByteArray(), before);
        QCOMPARE(ColoredForm::colors(*form), u".T.T.TT.T.T.T.TT.T"_qs);
        // The undo buffer was emptied before the search, so nothing left here means that the four
        // replacements were one step.
        QVERIFY(!box.isUndoAvailable());
    }

    // $1..$9 and $0 the groups, $$ a dollar sign; ^ at every line's start.
    void regularExpressionGroupsGoIntoTheReplacement()
    {
        const auto form
            = searching(u"ann@host\nbo@ex"_qs, u"^(\\w+)@(\\w+)"_qs, { u"正規表現(&E)"_qs }, true);
        // On the first line $2 is host, $1 is ann, $0 is the whole ann@host, and $$ puts in one
        // plain dollar sign.
        field(*dialogOf(*form), kReplaceLabel)->setEditText(u"$2 $$ $1 [$0]"_qs);
        click(*form, u"すべて置換(&A)"_qs);
        QCOMPARE(form->RichTextBox1->Text(), u"host $ ann [ann@host]\nex $ bo [bo@ex]"_qs);
        QCOMPARE(said(*dialogOf(*form)), QStringList { u"2 件置換しました"_qs });
    }

    // Replaces the selected match, then finds the next; a selection that is
    // no match is only searched from.
    void replaceAndNextReplacesTheSelectedMatch()
    {
        const auto form = searching(u"cat cat cat"_qs, u"cat"_qs, {}, true);
        RichTextBox &box = *form->RichTextBox1;
        field(*dialogOf(*form), kReplaceLabel)->setEditText(u"dog"_qs);
        const QString replace = u"置換して次に(&R)"_qs;
        // Nothing is selected yet, so this click replaces nothing and just selects the cat at 0.
        click(*form, replace);
        QCOMPARE(box.Text(), u"cat cat cat"_qs);
        QCOMPARE(box.SelText(), u"cat"_qs);
        QCOMPARE(box.SelStart(), 0);
        // Now the selection is a match: it becomes dog, and the search goes on behind it to the
        // cat at 4.
        click(*form, replace);
        QCOMPARE(box.Text(), u"dog cat cat"_qs);
        QCOMPARE(box.SelStart(), 4);
        QCOMPARE(box.SelText(), u"cat"_qs);
        box.undo();
        QCOMPARE(box.Text(), u"cat cat cat"_qs);
        QCOMPARE(UserLists::read(u"replaceHistory"_qs).value(0), u"dog"_qs);
    }

    // An empty replacement field deletes what it replaces, by either button.
    void anEmptyReplacementDeletesTheMatch_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("options");
        const QStringList regex { u"正規表現(&E)"_qs };
        // Two clicks, since the first just selects the match at 0. The second deletes it and
        // leaves the space that followed.
        QTest::newRow("replace and next")
            << u"置換して次に(&R)"_qs << 2 << u" cat cat"_qs << QStringList();
        QTest::newRow("replace all") << u"すべて置換(&A)"_qs << 1 << u"  "_qs << QStringList();
        QTest::newRow("regex, replace and next")
            << u"置換して次に(&R)"_qs << 2 << u" cat cat"_qs << regex;
        QTest::newRow("regex, replace all") << u"すべて置換(&A)"_qs << 1 << u"  "_qs << regex;
    }

    void anEmptyReplacementDeletesTheMatch()
    {
        QFETCH(QString, button);
        QFETCH(int, clicks);
        QFETCH(QString, expected);
        QFETCH(QStringList, options);
        // The pattern for the regex rows has a group but matches the same words, so both kinds of
        // row expect the same text.
        const auto form = searching(u"cat cat cat"_qs, options.isEmpty() ? u"cat"_qs : u"c(a)t"_qs,
                                    options, true);
        field(*dialogOf(*form), kReplaceLabel)->setEditText(QString());
        for (int i = 0; i < clicks; ++i)
            click(*form, button);
        QCOMPARE(form->RichTextBox1->Text(), expected);
    }

    // An indicator, not a style; gone when the search text changes or
    // Escape is pressed in the editor.
    void markAllMarksEveryMatchUntilEscapeOrANewText()
    {
        const auto form = searching(u"<a> b <a>"_qs, u"<a>"_qs);
        RichTextBox &box = *form->RichTextBox1;
        const ScintillaCalls sci(box);
        // One letter per position, M where the indicator is set. Positions equal characters here
        // because the text is plain ASCII.
        const auto marks = [&] {
            QString pattern;
            for (long i = 0; i < sci.length(); ++i)
                pattern += sci.indicatorValueAt(SearchMarks::kIndicator, i) ? u'M' : u'.';
            return pattern;
        };
        const QString markAll = u"すべて強調表示(&M)"_qs;
        click(*form, markAll);
        QCOMPARE(marks(), u"MMM...MMM"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T...T.T"_qs);
        field(*dialogOf(*form), kFindLabel)->setEditText(u"b"_qs);
        QCOMPARE(marks(), u"........."_qs);
        click(*form, markAll);
        QCOMPARE(marks(), u"....M...."_qs);
        // press() moves the focus to the editor first, so Escape reaches the editor and not the
        // dialog.
        QVERIFY(press(*form, Qt::Key_Escape));
        QCOMPARE(marks(), u"........."_qs);
    }

    // Stopped with a message; the editor is still there to type in.
    void aRunawayExpressionIsStopped()
    {
        // The nested stars can split the run of a's in a vast number of ways and no b follows it
        // directly, so backtracking goes on practically without end before the b on the second
        // line is reached.
        const auto form
            = searching(QString(100'000, u'a') + u"\nb"_qs, u"(a*)*b"_qs, { u"正規表現(&E)"_qs });
        click(*form, kFindNext);
        QCOMPARE(said(*dialogOf(*form)),
                 QStringList { u"時間がかかりすぎるため検索を中止しました"_qs });
        click(*form, u"すべて強調表示(&M)"_qs);
        QCOMPARE(said(*dialogOf(*form)),
                 QStringList { u"時間がかかりすぎるため検索を中止しました"_qs });
        RichTextBox &box = *form->RichTextBox1;
        box.setFocus();
        QTest::keyClicks(&box, u"z"_qs);
        // The a's, the line break and the b make 100,002 characters, and the typed z adds one.
        QCOMPARE(box.TextLength(), 100'003);
    }

    // Newest first, 20 at most, in the drop-down of the next window too.
    void searchesAreRememberedAcrossWindows()
    {
        {
            const auto form = searching(u"text"_qs, QString());
            // s0 to s21 are 22 searches, so the limit of 20 drops s0 and s1. None of them occurs
            // in the text: searches without a match are remembered too.
            for (int i = 0; i < 22; ++i) {
                field(*dialogOf(*form), kFindLabel)->setEditText(u"s%1"_qs.arg(i));
                click(*form, kFindNext);
            }
            // A repeated pattern moves to the front instead of being added again, so the list is
            // s5, then s21 down to s2 without a second s5, still 20 entries.
            field(*dialogOf(*form), kFindLabel)->setEditText(u"s5"_qs);
            click(*form, kFindNext);
        }
        const auto form = searching(u"text"_qs, QString());
        QComboBox *find = field(*dialogOf(*form), kFindLabel);
        QCOMPARE(find->count(), 20);
        QCOMPARE(find->itemText(0), u"s5"_qs);
        QCOMPARE(find->itemText(1), u"s21"_qs);
        QCOMPARE(find->itemText(19), u"s2"_qs);
    }
};

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
