#pragma once

#include "NativePath.h"

#include <QList>
#include <QUrl>

// The first local file among a drop's addresses (a file manager's
// text/uri-list), by the bytes its escapes carry; empty when there is none.
NativePath FirstDroppedFile(const QList<QUrl> &urls);
