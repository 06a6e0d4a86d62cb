#include "DroppedFile.h"

QString PathFromDroppedUrl(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString FirstDroppedFile(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        if (const QString path = PathFromDroppedUrl(url); !path.isEmpty())
            return path;
    return {};
}
