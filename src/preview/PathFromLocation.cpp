#include "PathFromLocation.h"

#include "AppError.h"

#include <QDir>
#include <QUrl>

QString PathFromLocation(const QString &location)
{
    const QUrl url(location);
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        throw AppError(AppError::PathFileAccess, QStringLiteral("PathFromLocation"),
                       QStringLiteral("表示中のページはこのコンピューターのファイルではないため、"
                                      "編集できません: ")
                           + location);
    return QDir::toNativeSeparators(url.toLocalFile());
}
