#pragma once

#include <functional>

class QWidget;

// Where a command's error ends: every command slot runs through here, so
// no exception crosses Qt's event loop.
class CommandGuard
{
public:
    enum class OnError { Report, Swallow };

    // Runs command. An AppError it throws ends it there: the cancel error
    // (32755) silently, any other through ReportError over parent; any
    // other exception is reported the same way. With Swallow every error
    // ends the command silently.
    static void run(QWidget *parent, const std::function<void()> &command,
                    OnError onError = OnError::Report);
};
