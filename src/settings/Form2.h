#pragma once

#include "Color.h"
#include "CommonDialog.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The settings dialog: the text, tag and background colors and the tag
// characters. It reads them from the settings file when it is made and
// writes them back on OK only, so make a new one for each opening.
class Form2 : public QDialog
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

    Color TextColor = 0;
    Color TagColor = 0;
    Color RtfBackColor = 0xFFFFFF;

    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command5;
    QLabel *Label1;
    QLineEdit *Text1;
    QPushButton *Command3;
    QPushButton *Command4;
    CommonDialog CommonDialog1;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command3_Click();
    void Command4_Click();

    static void setButtonColor(QPushButton *button, Color color);
    void chooseColor(QPushButton *button, Color &field);
    QPushButton *createButton(const QString &caption, int left, int top, int width, int height);
};
