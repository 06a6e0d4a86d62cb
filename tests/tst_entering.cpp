/*
 * Puts a table of texts into the editor by six routes, from single key presses to a drop, and
 * compares the text, tag colors and fonts that result with what the table expects. The test gets a
 * form from the shared ColoredForm, sends the text through enter, which picks the route, and
 * checks again once undo has removed the text and redo has restored it. A second test works
 * through the context menu's own entries. Both tests use the one clipboard, so the menu test
 * clears it first.
 */
#include "ApplicationSetup.h"
#include "ColoredForm.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

// Every way text comes into the main window's editor, each with a table of
// texts: every character must take the tag rule, in the editor font, and
// get it back after undo and redo.
namespace {

const QString kTags = u"<>＜＞「」"_qs;

enum class Way { Typed, InputMethod, CtrlV, ShiftInsert, ContextMenu, Drop };

QString wayName(Way way)
{
    switch (way) {
    case Way::Typed:
        return u"typed"_qs;
    case Way::InputMethod:
        return u"input method"_qs;
    case Way::CtrlV:
        return u"ctrl+v"_qs;
    case Way::ShiftInsert:
        return u"shift+insert"_qs;
    case Way::ContextMenu:
        return u"context menu"_qs;
    case Way::Drop:
        return u"drop"_qs;
    }
    return {};
}

// Opens the context menu and chooses the entry labelled label, as a click
// on it would; gives every entry's label and whether it was enabled.
QStringList chooseFromContextMenu(RichTextBox &box, const QString &label)
{
    // Filled by the timer's lambda and returned as soon as sendEvent is back, so the result
    // depends on the menu running its own event loop inside sendEvent. If sendEvent came back at
    // once, the list would be empty.
    QStringList entries;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped first, so that an event loop started by the chosen action cannot bring another
        // timeout and list the entries twice.
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text() + (action->isEnabled() ? u""_qs : u" (off)"_qs);
        }
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == label && action->isEnabled())
                chosen = action;
        }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    poll.start(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(box.viewport(), &event);
    return entries;
}

// Plays a drag by hand: enter, move and drop go to the viewport in the order of a real drag and
// share one QMimeData, which lives until the function returns.
void drop(RichTextBox &box, const QString &text)
{
    QMimeData data;
    data.setText(text);
    QWidget *target = box.viewport();
    // Right of the end of the only line.
    const QPoint at(target->width() - 5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A QVERIFY that fails here leaves this helper only; the calling test goes on with the failure
    // recorded.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

void enter(RichTextBox &box, Way way, const QString &text)
{
    switch (way) {
    case Way::Typed:
        // One key a character, a surrogate pair included.
        for (qsizetype i = 0; i < text.size();) {
            // The emoji row has four UTF-16 units: i goes 0, 1, 3, 4 and three keys are sent, the
            // second with both halves of the pair.
            const qsizetype units = text[i].isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, units));
            QCoreApplication::sendEvent(&box, &press);
            i += units;
        }
        break;
    case Way::InputMethod: {
        // The text is first shown as a composition, then committed. The composition must leave
        // nothing behind, or the text comparison in the test would fail.
        QInputMethodEvent composing(text, {});
        QCoreApplication::sendEvent(&box, &composing);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&box, &commit);
        break;
    }
    case Way::CtrlV:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::ContextMenu:
        QGuiApplication::clipboard()->setText(text);
        // A disabled entry is listed with (off) at its end, so this holds only if pasting was
        // enabled.
        QVERIFY(chooseFromContextMenu(box, u"貼り付け(&P)"_qs).contains(u"貼り付け(&P)"_qs));
        break;
    case Way::Drop:
        drop(box, text);
        break;
    }
}

// The font of every character's style, where it is not the editor font.
QStringList fontsOtherThanTheEditors(const RichTextBox &box)
{
    QStringList others;
    const QString name = box.Font().Name;
    // Scintilla gives fractional sizes in hundredths of a point: 10.5 points is compared as 1050.
    const long size = qRound(box.Font().Size * 100);
    const ScintillaCalls sci(box);
    const long length = sci.length();
    // Positions count bytes and a character may take several; positionAfter steps over a whole
    // one.
    for (long i = 0; i < length; i = sci.positionAfter(i)) {
        const int style = sci.styleAt(i);
        const QString font = QString::fromUtf8(sci.styleFont(style));
        const long points = sci.styleSizeFractional(style);
        if (font != name || points != size)
            others << u"%1 at %2: %3 %4"_qs.arg(style).arg(i).arg(font).arg(points);
    }
    return others;
}

} // namespace

// Lets Way be a test column and be read by QFETCH. It specializes a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Way)

class TestEntering : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Made with the test object: after the QApplication exists, but before initTestCase runs.
    ColoredForm m_program;

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void everyCharacterTakesTheTagRule_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // The nul row gives its length, 8, because the string would otherwise end at the NUL. Its
        // literal is split so that the d is not read as another hex digit of the escape before it.
        const struct
        {
            const char *name;
            QString text;
            // One mark a character, not one a UTF-16 unit: the emoji row has four units but three
            // marks.
            QString expected;
        } texts[] = {
            { "ascii", u"<a href=x>"_qs, u"T........T"_qs },
            { "latin and euro", u"é ü €"_qs, u"....."_qs },
            { "emoji", u"<😀>"_qs, u"T.T"_qs },
            { "half-width katakana", u"ｱ<ｲﾞ>"_qs, u".T..T"_qs },
            { "full-width tags", u"＜ｐ＞「あ」"_qs, u"T.TT.T"_qs },
            { "nul and control",
              QString::fromUtf16(u"a\0b<c>\x01"
                                 u"d",
                                 8),
              u"...T.T.."_qs },
        };
        for (const Way way : { Way::Typed, Way::InputMethod, Way::CtrlV, Way::ShiftInsert,
                               Way::ContextMenu, Way::Drop }) {
            for (const auto &row : texts) {
                // No key types a NUL.
                if (way == Way::Typed && row.text.contains(QChar(0)))
                    continue;
                QTest::addRow("%s, %s", qPrintable(wayName(way)), row.name)
                    << way << row.text << row.expected;
            }
        }
    }
    void everyCharacterTakesTheTagRule()
    {
        QFETCH(Way, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto form = m_program.start(kTags);
        RichTextBox &box = *form->RichTextBox1;
        // Typing first leaves the tag color as the insertion color; the
        // undo steps that follow are all the text's.
        QTest::keyClicks(&box, u"<"_qs);
        // From here the first character can no longer be undone, which is why the undo loop below
        // ends with it still in place.
        ScintillaCalls(box).emptyUndoBuffer();

        enter(box, way, text);

        QCOMPARE(box.Text(), u"<"_qs + text);
        // The leading T stands for the character typed first, so the emoji row is compared with
        // TT.T.
        QCOMPARE(ColoredForm::colors(*form), u"T"_qs + expected);
        QCOMPARE(fontsOtherThanTheEditors(box), QStringList());

        // Undo until only the first "<" is left; redo brings it all back.
        while (box.isUndoAvailable())
            box.undo();
        QCOMPARE(box.Text(), u"<"_qs);
        while (box.isRedoAvailable())
            box.redo();
        QCOMPARE(box.Text(), u"<"_qs + text);
        QCOMPARE(ColoredForm::colors(*form), u"T"_qs + expected);
        QCOMPARE(fontsOtherThanTheEditors(box), QStringList());
    }

    void contextMenuOffersTheEditorsCommandsInJapanese()
    {
        const auto form = m_program.start(kTags);
        RichTextBox &box = *form->RichTextBox1;
        QGuiApplication::clipboard()->clear();
        // With no text and an empty clipboard the seven editing entries are off and the other five
        // on. The whole list is compared, so an added or moved entry fails here.
        QCOMPARE(chooseFromContextMenu(box, QString()),
                 (QStringList { u"元に戻す(&U) (off)"_qs, u"やり直し(&R) (off)"_qs,
                                u"切り取り(&T) (off)"_qs, u"コピー(&C) (off)"_qs,
                                u"貼り付け(&P) (off)"_qs, u"削除(&D) (off)"_qs,
                                u"すべて選択(&A) (off)"_qs, u"検索(&F)..."_qs, u"置換(&H)..."_qs,
                                u"指定行へ移動(&G)..."_qs, u"最近使ったファイル(&M)"_qs,
                                u"ライブ プレビュー(&L)"_qs }));

        QTest::keyClicks(&box, u"<a>"_qs);
        chooseFromContextMenu(box, u"すべて選択(&A)"_qs);
        QCOMPARE(box.SelText(), u"<a>"_qs);
        chooseFromContextMenu(box, u"切り取り(&T)"_qs);
        QCOMPARE(box.Text(), QString());
        // The list is gathered before the entry is triggered, so it shows the state after the cut:
        // undo and paste are on, and select all is off because the text is gone.
        QCOMPARE(
            chooseFromContextMenu(box, u"元に戻す(&U)"_qs),
            (QStringList { u"元に戻す(&U)"_qs, u"やり直し(&R) (off)"_qs, u"切り取り(&T) (off)"_qs,
                           u"コピー(&C) (off)"_qs, u"貼り付け(&P)"_qs, u"削除(&D) (off)"_qs,
                           u"すべて選択(&A) (off)"_qs, u"検索(&F)..."_qs, u"置換(&H)..."_qs,
                           u"指定行へ移動(&G)..."_qs, u"最近使ったファイル(&M)"_qs,
                           u"ライブ プレビュー(&L)"_qs }));
        QCOMPARE(box.Text(), u"<a>"_qs);
        QCOMPARE(ColoredForm::colors(*form), u"T.T"_qs);
    }
};

QTEST_MAIN(TestEntering)
#include "tst_entering.moc"
