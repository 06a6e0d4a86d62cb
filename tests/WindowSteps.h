#pragma once

#include "Form1.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

// Steps for ModalAnswers and small helpers for tests that drive the main
// window through its real dialogs.
namespace WindowSteps {

constexpr int kTimeout = 20000;

inline ModalAnswers::Step press(QMessageBox::StandardButton button, QString *text = nullptr)
{
    return [button, text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, "a message box was expected");
        if (text)
            *text = box->text();
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

// Notes a message box's text and closes it.
inline ModalAnswers::Step noteMessage(QString &text)
{
    return [&text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box, "a message box was expected");
        text = box->text();
        modal->close();
    };
}

// The name as typed into the file dialog; then the dialog closes with it
// as if it had taken it, so that a folder or a missing file gets through.
inline ModalAnswers::Step chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, "a file dialog was expected");
        // selectFile() clears what the list had chosen, which would come first.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->selectFile(QFileInfo(path).fileName());
        dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs)->setText(path);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    };
}

inline ModalAnswers::Step closeBox()
{
    return [](QWidget *modal) {
        modal->close();
    };
}

// Types the name into the file dialog's name field and presses Enter.
inline ModalAnswers::Step typeFileName(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, "a file dialog was expected");
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs);
        QVERIFY(name);
        // Entered at once: typed key by key, the name's completer pops up
        // and takes the Return.
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        // selectFile() clears what the list had chosen, which the dialog
        // would add to the name; it leaves a focused name field as it was.
        dialog->selectFile(file.fileName());
        name->setText(file.fileName());
        QCOMPARE(name->text(), file.fileName());
        QTest::keyClick(name, Qt::Key_Return);
    };
}

inline ModalAnswers::Step cancelDialog()
{
    return [](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        QVERIFY(dialog);
        dialog->reject();
    };
}

// Remembers the name and filter a file dialog opened with.
inline ModalAnswers::Step noteFileDialog(QString &name, QStringList &filters,
                                         ModalAnswers::Step then)
{
    return [&name, &filters, then](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, "a file dialog was expected");
        name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_qs)->text();
        filters = dialog->nameFilters();
        then(modal);
    };
}

inline bool waitFor(const ModalAnswers &answers)
{
    return QTest::qWaitFor([&] { return answers.done(); }, kTimeout);
}

// Key by key, each carrying its character, as a keyboard layout sends them.
inline void typeInto(Form1 &form, const QString &text)
{
    form.RichTextBox1->setFocus();
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, form.RichTextBox1, Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, form.RichTextBox1, Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
    }
}

inline std::unique_ptr<Form1> start()
{
    auto form = std::make_unique<Form1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    form->activateWindow();
    return form;
}

// Opens path through the open command and its dialog.
inline bool open(Form1 &form, const QString &path)
{
    ModalAnswers answers({ chooseFile(path) });
    form.Toolbar1_ButtonClick(1);
    return waitFor(answers) && form.DocumentPath() == QDir::toNativeSeparators(path);
}

} // namespace WindowSteps
