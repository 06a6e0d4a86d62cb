#pragma once

#include <QString>

class QWidget;

// A modal message box with the button sets, icons and answers of the
// program's questions and error reports.
class MessageBox
{
public:
    enum Style : int {
        OkOnly = 0,
        YesNoCancel = 3,
        // No is the default, and the answer when the box is closed.
        YesNo = 4,
        // Yes is the default; closing the box answers Cancel, which has no button.
        YesNoClosable = 7,
        Critical = 16,
        Question = 32,
        Exclamation = 48,
        Information = 64,
    };
    enum Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    // Shows the box and returns the answer; closing it without a choice
    // answers Cancel where there is a Cancel button, else OK.
    static int show(QWidget *parent, const QString &prompt, int style, const QString &title);

    // A carriage return alone breaks the line in a Windows message box; Qt's
    // labels want a line feed.
    static QString displayText(const QString &prompt);
};
