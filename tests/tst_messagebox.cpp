/*
 * Checks what MessageBox::show returns and how its box looks, with a timer standing in for the
 * user. Because show blocks until the box is answered, each test queues its answer first. The
 * timer then fires inside the box's own event loop, records the box in a Shown and answers it, and
 * the test reads the Shown after show has returned.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// What a box showed; its buttons' texts sorted.
struct Shown
{
    QString title;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set when the box was still there one second after its answer and had to be ended by force.
    bool ignored = false;
};

// Answers the box that opens next as the user would: a button, the close
// box or the Escape key.
void answerNextBox(QObject *context, const QString &action, Shown &shown)
{
    // The timer fires only when an event loop turns, so this has to be queued before the box
    // opens. shown is held by reference and must outlive the box.
    QTimer::singleShot(0, context, [action, &shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // A modal window of another kind is closed so that the caller does not hang; shown
            // then keeps its empty defaults.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        for (const QAbstractButton *button : box->buttons())
            shown.buttons << button->text();
        // Button order follows the platform's style, so the list is sorted to compare the same
        // everywhere.
        shown.buttons.sort();
        if (action == u"close box")
            box->close();
        else if (action == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (action == u"Yes")
            box->button(QMessageBox::Yes)->click();
        else if (action == u"No")
            box->button(QMessageBox::No)->click();
        else if (action == u"Cancel")
            box->button(QMessageBox::Cancel)->click();
        else
            box->button(QMessageBox::Ok)->click();
        // A box that ignored the answer is ended, so the test fails rather than waits.
        QTimer::singleShot(1000, box, [box, &shown] {
            shown.ignored = true;
            box->done(QDialog::Rejected);
        });
    });
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void answerIsTheButtonChosen_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");

        const int question = MessageBox::YesNoCancel | MessageBox::Question;
        QTest::newRow("yes") << question << u"Yes"_qs << 6;
        QTest::newRow("no") << question << u"No"_qs << 7;
        QTest::newRow("cancel") << question << u"Cancel"_qs << 2;
        QTest::newRow("close box is cancel") << question << u"close box"_qs << 2;
        QTest::newRow("Escape is cancel") << question << u"Escape"_qs << 2;
        QTest::newRow("ok") << int(MessageBox::OkOnly) << u"Ok"_qs << 1;
        // With no Cancel button to stand for, closing this box returns 1, the same as pressing OK.
        QTest::newRow("close box of an OK box is ok")
            << int(MessageBox::OkOnly) << u"close box"_qs << 1;
    }
    void answerIsTheButtonChosen()
    {
        QFETCH(int, style);
        QFETCH(QString, action);
        QFETCH(int, answer);

        Shown shown;
        answerNextBox(this, action, shown);
        QCOMPARE(MessageBox::show(nullptr, u"a"_qs, style, u"zelk"_qs), answer);
        QVERIFY(!shown.ignored);
        QCOMPARE(shown.title, u"zelk"_qs);
    }

    void questionShowsItsButtonsIconAndLines()
    {
        Shown shown;
        answerNextBox(this, u"Cancel"_qs, shown);
        // The carriage return in the prompt must reach the box as a line feed. Cancel only ends
        // the box here; its answer is not compared.
        MessageBox::show(nullptr, u"変更を保存しますか?\r(未保存)"_qs,
                         MessageBox::YesNoCancel | MessageBox::Exclamation, u"zelk"_qs);
        QCOMPARE(shown.text, u"変更を保存しますか?\n(未保存)"_qs);
        QCOMPARE(shown.icon, QMessageBox::Warning);
        // In code unit order, as sorted above: い (U+3044), は (U+306F), キ (U+30AD).
        QCOMPARE(shown.buttons,
                 (QStringList { u"いいえ(&N)"_qs, u"はい(&Y)"_qs, u"キャンセル"_qs }));
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
