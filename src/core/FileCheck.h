#pragma once

#include "NativePath.h"

#include <QString>

class AppError;

// Why a file that the program is about to read cannot be read, told before
// anything is read, so that the user hears what is wrong in words rather
// than an empty editor, a browser's error page or a frozen start.
class FileCheck
{
public:
    enum class Problem {
        None,
        Missing,
        Folder,
        // A device, a named pipe or a socket: reading one may never end.
        NotRegular,
        Unreadable,
        DanglingLink,
        LinkLoop,
    };

    // Links to a good file are fine: the file they lead to is checked.
    static Problem problemOf(const NativePath &path);
    // One Japanese sentence, without the path; empty for None.
    static QString describe(Problem problem);

    // The largest document that is read: beyond it the editor would need
    // several times the size in memory.
    static constexpr qint64 kMaxDocumentSize = qint64(1) << 30;
    // Throws AppError when the document at path cannot be opened (a
    // problem above, or larger than kMaxDocumentSize), before any byte of
    // it is read.
    static void checkDocument(const NativePath &path, const QString &source);
    // The error of a document larger than kMaxDocumentSize.
    static AppError tooLarge(const NativePath &path, const QString &source);
    // The error of a problem above, for a file about to be read.
    static AppError errorOf(Problem problem, const NativePath &path, const QString &source);
};
