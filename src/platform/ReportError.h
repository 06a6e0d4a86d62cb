#pragma once

#include <QString>

class AppError;
class QWidget;

// The text of the one error box: number (with its sign position), source,
// then the description after a carriage return.
QString ReportErrorText(const AppError &error);

// Shows the error box (OK only, title "ｴﾗｰ") and returns when it is closed.
void ReportError(QWidget *parent, const AppError &error);
