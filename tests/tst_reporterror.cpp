/*
 * Checks the wording of an error message and the message box that shows it. One test compares the
 * text built from an AppError with whole expected strings, and the other opens the box and reads
 * it while it is still modal.
 */
#include "AppError.h"
#include "ReportError.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestReportError : public QObject
{
    Q_OBJECT

private slots:
    void textHasSignPositionSourceAndCarriageReturn_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");

        QTest::newRow("positive: two spaces before the digits")
            << 53 << u"ｴﾗｰ番号  53Form1 でｴﾗｰが発生しました。\rファイルが見つかりません。"_qs;
        QTest::newRow("zero")
            << 0 << u"ｴﾗｰ番号  0Form1 でｴﾗｰが発生しました。\rファイルが見つかりません。"_qs;
        QTest::newRow("negative: minus in the sign position")
            << -2147221504
            << u"ｴﾗｰ番号 -2147221504Form1 でｴﾗｰが発生しました。\rファイルが見つかりません。"_qs;
    }
    void textHasSignPositionSourceAndCarriageReturn()
    {
        QFETCH(int, number);
        QFETCH(QString, expected);

        const AppError error(number, u"Form1"_qs, u"ファイルが見つかりません。"_qs);
        QCOMPARE(ReportErrorText(error), expected);
    }

    void boxHasTitleOkOnlyAndTwoLines()
    {
        const AppError error(AppError::PermissionDenied, u"RichTextBox1"_qs,
                             u"書き込みできません。"_qs);
        QString title;
        QString text;
        QList<QAbstractButton *> buttons;
        // Armed before ReportError, because the box runs its own event loop and the callback has
        // to fire inside that loop. The click on OK closes the box and lets the call return, so
        // title and text are copied first. The list holds bare pointers, so only its size is used
        // afterwards.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            buttons = box->buttons();
            box->button(QMessageBox::Ok)->click();
        });
        ReportError(nullptr, error);

        QCOMPARE(title, u"ｴﾗｰ"_qs);
        // The break is "\n" here, while ReportErrorText gives "\r" for the same place.
        QCOMPARE(text, u"ｴﾗｰ番号  70RichTextBox1 でｴﾗｰが発生しました。\n書き込みできません。"_qs);
        QCOMPARE(buttons.size(), 1);
    }
};

QTEST_MAIN(TestReportError)
#include "tst_reporterror.moc"
