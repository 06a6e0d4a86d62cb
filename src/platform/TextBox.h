#pragma once

#include <QClipboard>
#include <QLineEdit>

// A one-line text box whose pastes (the paste keys, its context menu, the
// middle button's X selection) read the clipboard through Clipboard::read,
// so that a program holding it that does not hand it over never freezes
// the window: such a paste brings nothing.
class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    void pasteFrom(QClipboard::Mode mode);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool pastesSelection(const QMouseEvent *event) const;
};
