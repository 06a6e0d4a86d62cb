#include "CommandGuard.h"

#include "AppError.h"
#include "ReportError.h"

#include <exception>

void CommandGuard::run(QWidget *parent, const std::function<void()> &command, OnError onError)
{
    try {
        command();
    } catch (const AppError &error) {
        if (onError == OnError::Report && error.number() != AppError::Cancelled)
            ReportError(parent, error);
    } catch (const std::exception &error) {
        if (onError == OnError::Report)
            ReportError(
                parent,
                AppError(AppError::InternalError, QStringLiteral("zelk"),
                         QStringLiteral("内部エラー: ") + QString::fromLocal8Bit(error.what())));
    }
}
