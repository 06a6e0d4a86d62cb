#pragma once

#include "NativePath.h"

#include <QString>

// The local path of a displayed page's address: percent escapes decoded to
// the name's own bytes, native separators. Throws AppError for an address
// that is not a local file (a web page, an empty address), so nothing is
// loaded from a path made of an address's tail.
NativePath PathFromLocation(const QString &location);
