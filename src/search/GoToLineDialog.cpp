/*
 * Asks for a line number and keeps the OK button in step with what is typed. The validator limits
 * the typing, and showWhetherAcceptable, run at each change of the text, enables OK or shows the
 * range the dialog takes.
 */
#include "GoToLineDialog.h"

#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GoToLineDialog::GoToLineDialog(int lineCount, int currentLine, QWidget *parent)
    : QDialog(parent)
    , m_number(new QLineEdit(QString::number(currentLine), this))
    , m_message(new QLabel(this))
    , m_lineCount(lineCount)
{
    setWindowTitle(u"指定行へ移動"_qs);
    auto *label = new QLabel(u"行番号 (1 - %1)"_qs.arg(lineCount), this);
    label->setBuddy(m_number);
    m_number->setValidator(new QIntValidator(1, lineCount, m_number));
    // Half-width digits, whatever the input method was set to.
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);
    m_number->selectAll();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(u"OK"_qs);
    m_ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"キャンセル"_qs);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_number, &QLineEdit::textChanged, this, &GoToLineDialog::showWhetherAcceptable);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_number);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // The dialog follows its layout's size, so it adapts when the message appears or goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The field got its first text before textChanged was connected, so the first state is set by
    // hand, once m_ok exists.
    showWhetherAcceptable();
}

int GoToLineDialog::line() const
{
    // Within 1 to m_lineCount after OK; after a cancel the field may be empty, which toInt turns
    // into 0.
    return m_number->text().toInt();
}

// A disabled default button takes no Return.
void GoToLineDialog::showWhetherAcceptable()
{
    const bool acceptable = m_number->hasAcceptableInput();
    m_ok->setEnabled(acceptable);
    m_message->setText(
        acceptable ? QString() : u"1 から %1 までの行番号を入力してください"_qs.arg(m_lineCount));
}
