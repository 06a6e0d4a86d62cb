#include "CommandGuard.h"

#include "AppError.h"
#include "ReportError.h"

#include <exception>

namespace {

// Windows programs number an error they cannot name 51, "Internal error".
constexpr int kInternalError = 51;

} // namespace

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
                AppError(kInternalError, QStringLiteral("zelk"),
                         QStringLiteral("内部エラー: ") + QString::fromLocal8Bit(error.what())));
    }
}
