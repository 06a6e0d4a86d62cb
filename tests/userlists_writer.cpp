#include "UserLists.h"

#include <QByteArray>

// Adds "<prefix>0" .. "<prefix><count - 1>" to the recent files, one at a
// time, as a zelk window does; tst_userlists runs two at once.
int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const QString prefix = QString::fromUtf8(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    for (int i = 0; i < count; ++i)
        UserLists::add(u"recentFiles"_qs, prefix + QString::number(i), 1000);
    return 0;
}
