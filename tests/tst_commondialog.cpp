/*
 * Opens the real file, font and colour dialogs through CommonDialog and answers them from code.
 * Each Show call blocks until its dialog closes, so a test first hands whenShown an answer, then
 * calls Show, and compares afterwards. The answer notes what the dialog displayed in a local
 * variable and accepts or rejects it. Together the tests cover how the fields set up the dialog,
 * how a choice gets back into them, and that a cancel leaves them alone, raising an error when
 * CancelError is set.
 */
#include "AppError.h"
#include "CommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs answer on the modal dialog that show opens.
template<typename Dialog>
void whenShown(QObject *context, const std::function<void(Dialog *)> &answer)
{
    // The zero timer fires once an event loop runs, which is the dialog's own, so this must be
    // called before the Show call. The answer is copied into the lambda because the caller's
    // temporary is gone by then; locals it captures by reference must outlive the Show call.
    QTimer::singleShot(0, context, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // A modal widget of another type is closed so that the blocked Show call can return.
            // The answer has not run then, and the caller's noted value stays at its initial
            // state.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        answer(dialog);
    });
}

// Which file dialog it is: its mode, what it accepts and the filters shown.
QString describe(const QFileDialog *dialog)
{
    const QString mode = dialog->acceptMode() == QFileDialog::AcceptOpen ? u"open"_qs : u"save"_qs;
    QString accepts;
    switch (dialog->fileMode()) {
    case QFileDialog::AnyFile:
        accepts = u"any file"_qs;
        break;
    case QFileDialog::ExistingFile:
        accepts = u"an existing file"_qs;
        break;
    default:
        accepts = u"several files or a folder"_qs;
        break;
    }
    return mode + u", "_qs + accepts + u", "_qs + dialog->nameFilters().join(u";;"_qs);
}

} // namespace

class TestCommonDialog : public QObject
{
    Q_OBJECT

private slots:
    void storedFilterBecomesQtFilter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("qt");

        // Descriptions and patterns alternate between the bars. The pair HTML and *.htm;*.html
        // becomes one Qt entry, with a space for the semicolon, and ;; joins the entries.
        QTest::newRow("two types")
            << u"HTML|*.htm;*.html|すべて|*.*"_qs << u"HTML (*.htm *.html);;すべて (*.*)"_qs;
        // The patterns inside the description are plain text to the conversion, so they appear
        // twice in the result.
        QTest::newRow("description with its own patterns")
            << u"HTML ファイル (*.htm;*.html)|*.htm;*.html"_qs
            << u"HTML ファイル (*.htm;*.html) (*.htm *.html)"_qs;
        QTest::newRow("a description without patterns is dropped")
            << u"HTML|*.html|odd"_qs << u"HTML (*.html)"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void storedFilterBecomesQtFilter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, qt);
        QCOMPARE(CommonDialog::toQtFilter(stored), qt);
    }

    void cancelRaisesTheCancelErrorOnlyWhenAsked()
    {
        CommonDialog dialog;
        dialog.FileName = u"keep.html"_qs;
        dialog.Filter = u"HTML|*.htm;*.html|すべて|*.*"_qs;
        const QStringList filters { u"HTML (*.htm *.html)"_qs, u"すべて (*.*)"_qs };
        QString shown;
        whenShown<QFileDialog>(this, [&](QFileDialog *d) {
            shown = describe(d);
            d->reject();
        });
        // CancelError has not been set yet, so the rejected dialog must return without throwing;
        // an exception here would fail the test.
        dialog.ShowOpen();
        QCOMPARE(shown, u"open, an existing file, HTML (*.htm *.html);;すべて (*.*)"_qs);
        QCOMPARE(dialog.FileName, u"keep.html"_qs);

        dialog.CancelError = true;
        shown.clear();
        whenShown<QFileDialog>(this, [&](QFileDialog *d) {
            shown = describe(d);
            d->reject();
        });
        try {
            dialog.ShowSave();
            // Reached only if ShowSave returns normally, so a missing exception cannot pass
            // unnoticed.
            QFAIL("no error on cancel");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), 32755);
        }
        QCOMPARE(shown, u"save, any file, HTML (*.htm *.html);;すべて (*.*)"_qs);
        QCOMPARE(dialog.FileName, u"keep.html"_qs);
    }

    void cancelledFontDialogKeepsTheFont()
    {
        CommonDialog dialog;
        dialog.CancelError = true;
        dialog.FontName = u"IPAGothic"_qs;
        dialog.FontSize = 10.5;
        dialog.FontBold = true;
        QFont shown;
        whenShown<QFontDialog>(this, [&](QFontDialog *d) {
            // Taken before the reject, to show that the dialog started from the fields and not
            // from a default font.
            shown = d->currentFont();
            d->reject();
        });
        try {
            dialog.ShowFont();
            QFAIL("no error on cancel");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), 32755);
        }
        QCOMPARE(shown.family(), u"IPAGothic"_qs);
        QCOMPARE(dialog.FontName, u"IPAGothic"_qs);
        QCOMPARE(dialog.FontSize, 10.5f);
        QCOMPARE(dialog.FontBold, true);
    }

    void openGivesTheChosenFileAndStartsAtTheLastOne()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"ページ.html"_qs));
        // The open dialog takes existing files only, so the file has to be on disk; it may be
        // empty.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        CommonDialog dialog;
        dialog.CancelError = true;
        dialog.Filter = u"HTML|*.html"_qs;
        // The full path sets both the starting directory and the file that is accepted below
        // without typing a name.
        dialog.FileName = file.fileName();
        QString shownDirectory;
        whenShown<QFileDialog>(this, [&](QFileDialog *d) {
            shownDirectory = d->directory().absolutePath();
            // accept() is protected in QFileDialog: call the slot its OK button calls.
            QMetaObject::invokeMethod(d, "accept");
        });
        dialog.ShowOpen();

        QCOMPARE(shownDirectory, dir.path());
        QCOMPARE(dialog.FileName, QDir::toNativeSeparators(file.fileName()));
    }

    void cancelledColorDialogKeepsTheColor()
    {
        CommonDialog dialog;
        // Blue 0x12, green 0x34, red 0x56: reading the bytes in the wrong order would swap red and
        // blue in the dialog.
        dialog.Color = 0x123456;
        QColor shown;
        whenShown<QColorDialog>(this, [&](QColorDialog *d) {
            shown = d->currentColor();
            d->reject();
        });
        dialog.ShowColor();
        // 0x00BBGGRR: red in the low byte.
        QCOMPARE(shown, QColor(0x56, 0x34, 0x12));
        QCOMPARE(dialog.Color, Color(0x123456));

        whenShown<QColorDialog>(this, [](QColorDialog *d) {
            // Red 0x11 goes to the low byte and blue 0x33 to the high one, giving 0x332211.
            d->setCurrentColor(QColor(0x11, 0x22, 0x33));
            d->accept();
        });
        dialog.ShowColor();
        QCOMPARE(dialog.Color, Color(0x332211));
    }
};

QTEST_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
