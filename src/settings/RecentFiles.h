#pragma once

#include "NativePath.h"

#include <QList>
#include <functional>

class QMenu;

// The files opened or saved last, newest first, kept in UserLists across
// runs and windows. A name Qt can give is kept as its path; one that is no
// UTF-8 as a file: URL, whose escapes keep its bytes.
namespace RecentFiles {

constexpr int kLimit = 10;

void add(const NativePath &path);
QList<NativePath> read();
void clear();

// Puts the files in menu, full paths, those no longer there disabled, and
// "一覧を消去(&C)" under them; choosing a file calls open with it.
void fill(QMenu *menu, const std::function<void(const NativePath &)> &open);

} // namespace RecentFiles
