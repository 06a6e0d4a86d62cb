#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "指定行へ移動": asks for a line number between 1 and the last line. A
// number outside them is refused in the dialog: the validator keeps out
// what cannot become one, and Return does nothing while the number is 0 or
// missing, the dialog saying which numbers it takes.
class GoToLineDialog : public QDialog
{
    Q_OBJECT

public:
    GoToLineDialog(int lineCount, int currentLine, QWidget *parent);

    // The line asked for, once accepted.
    int line() const;

private:
    void showWhetherAcceptable();

    QLineEdit *m_number;
    QLabel *m_message;
    QPushButton *m_ok;
    int m_lineCount;
};
