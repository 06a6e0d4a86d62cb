#pragma once

#include "AppError.h"
#include "NativePath.h"

// The error a failed system call on a file means to the user, from the
// system's error number, with the run-time error numbers of Windows programs.
AppError ErrnoError(int error, const NativePath &path, AppError::FileAccess access,
                    const QString &source);
