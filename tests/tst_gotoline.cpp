/*
 * Drives the go-to-line dialog by shortcut, by command and by context menu, then checks where the
 * caret ends up. initTestCase fills a temporary program folder and points AppDir at it; each test
 * then makes its own form with start(). A ModalAnswers callback is set up before the dialog is
 * opened: it types into the field and records what it sees in locals, which are compared once
 * waitFor(answers) has returned. The expected positions come from the helpers above the class,
 * which count lines from 1.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Form1.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowSteps;

namespace {

// 200 lines and the empty one after the last line break.
constexpr int kLines = 201;

// The katakana make byte offsets and UTF-16 positions drift apart: four characters are 4 units but
// 12 bytes in UTF-8, so a mix-up of the two shows in the caret checks.
QString page()
{
    QString text;
    for (int line = 1; line < kLines; ++line)
        text += u"<p>line %1 ジャンプ</p>\r\n"_qs.arg(line);
    return text;
}

// Where a line starts, in the editor's UTF-16 positions.
int lineStart(const QString &text, int line)
{
    int start = 0;
    for (int passed = 1; passed < line; ++passed)
        start = int(text.indexOf(u'\n', start)) + 1;
    return start;
}

bool lineInView(RichTextBox &box, int line)
{
    // Scintilla counts lines from 0, hence line - 1. The whole height of the line has to fit in
    // the viewport; the horizontal position is not looked at.
    const QPoint at
        = ScintillaCalls(box).pointFromPosition(ScintillaCalls(box).positionFromLine(line - 1));
    return at.y() >= 0 && at.y() + box.textHeight(line - 1) <= box.viewport()->height();
}

} // namespace

// "指定行へ移動" on Ctrl+G: the number field and its range, the caret at the
// line's start with the line in view, and numbers outside the range refused
// in the dialog itself.
class GoToLineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QVERIFY(m_programDir.isValid());
        QVERIFY(writeFile(m_programDir.filePath(u"zelk.ini"_qs), TestSettings::whole()));
        QVERIFY(writeFile(m_programDir.filePath(u"index.html"_qs), "<html></html>"));
        AppDir::setOverride(m_programDir.path());
    }

    // Clears the override while the folder still exists; m_programDir removes it when the test
    // object is destroyed.
    void cleanupTestCase() { AppDir::setOverride({}); }

    void ctrlGGoesToTheLineTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fieldShows");
        // 0: refused, the caret stays on line 150.
        QTest::addColumn<int>("goesTo");
        QTest::newRow("back to the first") << u"1"_qs << u"1"_qs << 1;
        QTest::newRow("far down") << u"190"_qs << u"190"_qs << 190;
        QTest::newRow("the empty last") << u"201"_qs << u"201"_qs << kLines;
        QTest::newRow("leading zeros") << u"007"_qs << u"007"_qs << 7;
        QTest::newRow("past the last") << u"202"_qs << u"202"_qs << 0;
        QTest::newRow("zero") << u"0"_qs << u"0"_qs << 0;
        QTest::newRow("nothing") << QString() << QString() << 0;
        // The field drops all three characters, so Return meets an empty field, as in the row
        // before.
        QTest::newRow("no digits") << u"-x "_qs << QString() << 0;
    }

    void ctrlGGoesToTheLineTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fieldShows);
        QFETCH(int, goesTo);
        auto form = start();
        QVERIFY(form);
        RichTextBox &box = *form->RichTextBox1;
        const QString text = page();
        box.setText(text);
        box.setSelStart(lineStart(text, 150) + 3);
        QVERIFY(lineInView(box, 150));

        QString title;
        QString range;
        QString field;
        QString selected;
        QString message;
        bool stayed = false;
        ModalAnswers answers({ [&](QWidget *modal) {
            auto *number = modal->findChild<QLineEdit *>();
            QVERIFY(number);
            title = modal->windowTitle();
            // The label whose buddy is the field carries the range; the one without a buddy, read
            // after Return, carries the refusal.
            for (QLabel *label : modal->findChildren<QLabel *>()) {
                if (label->buddy() == number)
                    range = label->text();
            }
            selected = number->selectedText();
            // The number is selected when the dialog opens, so one Backspace empties the field.
            // The row that types nothing depends on this.
            QTest::keyClick(number, Qt::Key_Backspace);
            QTest::keyClicks(number, typed);
            field = number->text();
            QTest::keyClick(number, Qt::Key_Return);
            // An accepted number has hidden the dialog by now, while a refused one leaves it open
            // until the Escape below.
            stayed = modal->isVisible();
            for (QLabel *label : modal->findChildren<QLabel *>()) {
                if (!label->buddy() && !label->text().isEmpty())
                    message = label->text();
            }
            if (stayed)
                QTest::keyClick(number, Qt::Key_Escape);
        } });
        QTest::keyClick(&box, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(waitFor(answers));
        QCOMPARE(answers.seen, QStringList { u"GoToLineDialog"_qs });
        QCOMPARE(title, u"指定行へ移動"_qs);
        QCOMPARE(range, u"行番号 (1 - 201)"_qs);
        QCOMPARE(selected, u"150"_qs);
        QCOMPARE(field, fieldShows);

        QCOMPARE(stayed, goesTo == 0);
        QCOMPARE(message,
                 goesTo == 0 ? u"1 から 201 までの行番号を入力してください"_qs : QString());
        const int line = goesTo == 0 ? 150 : goesTo;
        QCOMPARE(box.SelStart(), lineStart(text, line) + (goesTo == 0 ? 3 : 0));
        QCOMPARE(box.SelText(), QString());
        QVERIFY(lineInView(box, line));
    }

    // A new document has one line, and the dialog says so.
    void anEmptyDocumentHasLineOne()
    {
        auto form = start();
        QVERIFY(form);
        QString range;
        ModalAnswers answers({ [&](QWidget *modal) {
            for (QLabel *label : modal->findChildren<QLabel *>()) {
                if (label->buddy())
                    range = label->text();
            }
            // Nothing is typed, so Return accepts the number the field opens with.
            QTest::keyClick(modal->findChild<QLineEdit *>(), Qt::Key_Return);
        } });
        form->goToLineCommand();
        QVERIFY(waitFor(answers));
        QCOMPARE(range, u"行番号 (1 - 1)"_qs);
        QCOMPARE(form->RichTextBox1->SelStart(), 0);
    }

    void contextMenuEntryOpensTheDialog()
    {
        auto form = start();
        QVERIFY(form);
        RichTextBox &box = *form->RichTextBox1;
        const QString text = page();
        box.setText(text);
        ModalAnswers answers({ [](QWidget *modal) {
            auto *number = modal->findChild<QLineEdit *>();
            QVERIFY(number);
            QTest::keyClicks(number, u"42"_qs);
            QTest::keyClick(number, Qt::Key_Return);
        } });
        // The poll starts before the event is sent, so it finds the menu even if sendEvent does
        // not return until the menu closes.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped first, so that an event loop run by the triggered action cannot enter this
            // handler again.
            poll.stop();
            QAction *goToLine = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->text() == u"指定行へ移動(&G)...")
                    goToLine = action;
            }
            // The popup is closed before the action runs, so it no longer holds the keyboard when
            // the dialog opens.
            menu->close();
            QVERIFY(goToLine);
            goToLine->trigger();
        });
        poll.start(5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                box.viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box.viewport(), &event);
        QVERIFY(waitFor(answers));
        QCOMPARE(answers.seen, QStringList { u"GoToLineDialog"_qs });
        QCOMPARE(box.SelStart(), lineStart(text, 42));
    }

private:
    QTemporaryDir m_programDir;
};

// The class is declared in a source file, so moc's output has to be included after it.
QTEST_MAIN(GoToLineTest)
#include "tst_gotoline.moc"
