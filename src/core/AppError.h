#pragma once

#include "NativePath.h"

#include <QString>
#include <exception>

class QFileDevice;

// A run-time error as the user sees it: a number, where it happened, and
// what went wrong, thrown where the failure happens and caught by the
// handler of the command that met it.
class AppError : public std::exception
{
public:
    // The run-time error numbers that users of Windows programs know, and
    // the only ones zelk gives.
    enum Number : int {
        // A value or text the operation cannot take: a character an
        // encoding lacks, bytes that are no text, a line break in a setting.
        InvalidProcedureCall = 5,
        OutOfMemory = 7,
        // A failure with no number of its own: an exception that is no AppError.
        InternalError = 51,
        BadFileName = 52,
        FileNotFound = 53,
        DeviceIo = 57,
        DiskFull = 61,
        TooManyFiles = 67,
        PermissionDenied = 70,
        PathFileAccess = 75,
        PathNotFound = 76,
        Cancelled = 32755,
    };

    AppError(int number, QString source, QString description, QString helpFile = {},
             int helpContext = 0);

    // The error a failed open, read or write of a file means to the user,
    // with the run-time error numbers and texts that users of Windows programs
    // know, told by the system's error number (errno) of the failing call.
    // systemError is errno taken right after that call, cleared before it;
    // where it is 0 (Qt's Windows file engine sets none, and some of Qt's own
    // checks fail without a system call) Qt's error and the file's state decide.
    enum class FileAccess { Read, Write };
    static AppError fromFile(const QFileDevice &file, int systemError, const QString &path,
                             FileAccess access, const QString &source);
    // The same for a failing system call of our own, from its errno alone.
    static AppError fromSystemError(int systemError, const NativePath &path, FileAccess access,
                                    const QString &source);

    // " (path)", in the system's separators, as every file error's
    // description ends.
    static QString where(const NativePath &path);

    int number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }
    const QString &helpFile() const { return m_helpFile; }
    int helpContext() const { return m_helpContext; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    int m_helpContext;
    QByteArray m_what;
};
