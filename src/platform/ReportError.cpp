#include "ReportError.h"

#include "AppError.h"
#include "MessageBox.h"

QString ReportErrorText(const AppError &error)
{
    const QChar sign = error.number() < 0 ? u'-' : u' ';
    return QStringLiteral("ｴﾗｰ番号 ") + sign + QString::number(qAbs(qint64(error.number())))
        + error.source() + QStringLiteral(" でｴﾗｰが発生しました。") + u'\r' + error.description();
}

void ReportError(QWidget *parent, const AppError &error)
{
    // The box offers OK only, so there is no Help button to open the
    // error's help file with.
    MessageBox::show(parent, ReportErrorText(error), MessageBox::OkOnly, QStringLiteral("ｴﾗｰ"));
}
