/*
 * Converts a page's address with NativePath::fromLocalUrl and takes an empty path as the sign that
 * the address is not local, which throws.
 */
#include "PathFromLocation.h"

#include "AppError.h"

#include <QUrl>

NativePath PathFromLocation(const QString &location)
{
    const NativePath path = NativePath::fromLocalUrl(QUrl(location));
    if (path.isEmpty())
        throw AppError(AppError::PathFileAccess, QStringLiteral("PathFromLocation"),
                       QStringLiteral("表示中のページはこのコンピューターのファイルではないため、"
                                      "編集できません: ")
                           + location);
    return path;
}
