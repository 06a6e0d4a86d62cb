#include "MessageBox.h"

#include "LineBreaks.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

QMessageBox::Icon iconFor(int style)
{
    switch (style & 0x70) {
    case MessageBox::Critical:
        return QMessageBox::Critical;
    case MessageBox::Question:
        return QMessageBox::Question;
    case MessageBox::Exclamation:
        return QMessageBox::Warning;
    case MessageBox::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box whose inside stands at the centre of its parent window's inside.
// Qt's own placement guesses the window frames and lands off the centre.
class CenteredBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box takes its size here, before it is mapped.
        QMessageBox::showEvent(event);
        if (QWidget *parent = parentWidget()) {
            parent->window()->installEventFilter(this);
            centre();
        }
    }

    // A window manager may place the window again after the box is shown,
    // a window just shown at the start included: the box follows it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            centre();
        return QMessageBox::eventFilter(watched, event);
    }

private:
    void centre()
    {
        QRect place(QPoint(), size());
        place.moveCenter(parentWidget()->window()->geometry().center());
        setGeometry(place);
    }
};

// A window manager places a window when it maps it: until then a window
// just shown stands where it will not stay. The box waits for that (a
// second at most), so that it is centred where the window ends up.
void waitUntilPlaced(QWidget *parent)
{
    if (!parent)
        return;
    const QWindow *handle = parent->window()->windowHandle();
    if (!parent->window()->isVisible() || !handle || handle->isExposed())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (handle->isExposed())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString MessageBox::displayText(const QString &prompt)
{
    return withLineBreaks(prompt, u"\n");
}

int MessageBox::show(QWidget *parent, const QString &prompt, int style, const QString &title)
{
    waitUntilPlaced(parent);
    CenteredBox box(iconFor(style), title, displayText(prompt), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if ((style & 0x7) == YesNoCancel) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else if ((style & 0x7) == YesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if ((style & 0x7) == YesNoClosable) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        box.addButton(QMessageBox::Cancel)->hide();
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.addButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Ok:
        return Ok;
    default:
        if ((style & 0x7) == YesNo)
            return No;
        return (style & 0x7) == YesNoCancel || (style & 0x7) == YesNoClosable ? Cancel : Ok;
    }
}
