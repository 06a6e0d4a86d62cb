#pragma once

#include <QString>
#include <QStringList>

// Lists the user builds up while working (the files opened last, the search
// histories), kept in one UTF-8 file of the user's config folder: zelk.ini
// holds code page 932 and cannot keep every path. Several zelk processes
// share the file; each change is merged with what is on disk under a lock,
// so none loses another's entries. A file that is missing, unreadable or
// broken reads as empty lists: these lists are never worth an error.
namespace UserLists {

// Newest first. Names: "recentFiles", "searchHistory", "replaceHistory".
QStringList read(const QString &name);
// Puts value first (dropping an equal older entry), keeps at most limit; merged with the
// file on disk under a lock and written atomically; failures are swallowed (never an error).
void add(const QString &name, const QString &value, int limit);
void clear(const QString &name);

// A single value kept beside the lists (a window's place); empty when unset
// or unreadable. Merged and written as the lists are, failures swallowed.
QString value(const QString &name);
void setValue(const QString &name, const QString &value);

// The file the lists are kept in.
QString filePath();

} // namespace UserLists
