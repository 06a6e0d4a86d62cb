/*
 * Takes the first address that NativePath::fromLocalUrl() turns into a non-empty path.
 */
#include "DroppedFile.h"

NativePath FirstDroppedFile(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        if (const NativePath path = NativePath::fromLocalUrl(url); !path.isEmpty())
            return path;
    return {};
}
