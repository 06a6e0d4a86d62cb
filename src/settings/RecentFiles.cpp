/*
 * Turns paths into the strings UserLists stores and back, and builds the menu of recent files from
 * them. No list is held here: each call goes to UserLists.
 */
#include "RecentFiles.h"

#include "FileCheck.h"
#include "UserLists.h"

#include <QMenu>
#include <QUrl>

namespace {

const QString kList = u"recentFiles"_qs;

QString stored(const NativePath &path)
{
    return path.isQtNameable() ? path.display() : path.url().toString(QUrl::FullyEncoded);
}

// A path is never a URL: an absolute one starts with a slash or a drive.
NativePath fromStored(const QString &value)
{
    if (value.startsWith(u"file:"))
        return NativePath::fromLocalUrl(QUrl(value, QUrl::StrictMode));
    return value;
}

// Other problems do not count as gone: such an entry stays enabled, and choosing it still calls
// open.
bool isGone(const NativePath &path)
{
    const FileCheck::Problem problem = FileCheck::problemOf(path);
    return problem == FileCheck::Problem::Missing || problem == FileCheck::Problem::DanglingLink;
}

} // namespace

namespace RecentFiles {

void add(const NativePath &path)
{
    // Made absolute so that the entry names the same file from another working directory.
    UserLists::add(kList, stored(path.absolute()), kLimit);
}

QList<NativePath> read()
{
    QList<NativePath> paths;
    for (const QString &value : UserLists::read(kList)) {
        if (const NativePath path = fromStored(value); !path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void clear()
{
    UserLists::clear(kList);
}

// Only appends, so a menu that is filled again has to be emptied by the caller first.
void fill(QMenu *menu, const std::function<void(const NativePath &)> &open)
{
    const QList<NativePath> paths = read();
    for (const NativePath &path : paths) {
        // An ampersand in a name is no mnemonic.
        QString label = path.display();
        // open and path are captured by value, since the action is triggered after this call has
        // returned.
        QAction *action
            = menu->addAction(label.replace(u'&', u"&&"_qs), [open, path] { open(path); });
        action->setEnabled(!isGone(path));
    }
    menu->addSeparator();
    menu->addAction(u"一覧を消去(&C)"_qs, [] { clear(); })->setEnabled(!paths.isEmpty());
}

} // namespace RecentFiles
