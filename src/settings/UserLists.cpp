#include "UserLists.h"

#include "AppError.h"
#include "AtomicFile.h"
#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>
#include <functional>

namespace {

// Long enough for another process's write of a few kilobytes, short enough
// that a hung one never holds up a command for long.
constexpr int kLockWaitMs = 2000;

// Far above what the lists ever take: a larger file is no file of ours.
constexpr qsizetype kMaxFileSize = 4 * 1024 * 1024;

QJsonObject readAll()
{
    QByteArray bytes;
    try {
        // A named pipe put in its place must not hold up the start.
        RegularFile file(UserLists::filePath(), u"UserLists"_qs);
        bytes = file.takeDevice()->read(kMaxFileSize + 1);
        if (bytes.size() > kMaxFileSize)
            return {};
    } catch (const AppError &) {
        return {};
    }
    return QJsonDocument::fromJson(bytes).object();
}

QStringList listIn(const QJsonObject &lists, const QString &name)
{
    QStringList values;
    for (const QJsonValue &value : lists.value(name).toArray()) {
        if (value.isString())
            values.append(value.toString());
    }
    return values;
}

// Changes what is on disk now, under the lock, and writes the whole file
// back; a lock not had in time or a failed write drops the change.
void changeFile(const std::function<void(QJsonObject &)> &edit)
{
    const QString path = UserLists::filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QLockFile lock(path + u".lock"_qs);
    if (!lock.tryLock(kLockWaitMs))
        return;
    QJsonObject lists = readAll();
    edit(lists);
    try {
        AtomicFile::write(path, QJsonDocument(lists).toJson(), u"UserLists"_qs);
    } catch (const AppError &) {
    }
}

void change(const QString &name, const std::function<void(QStringList &)> &edit)
{
    changeFile([&](QJsonObject &lists) {
        QStringList values = listIn(lists, name);
        edit(values);
        lists.insert(name, QJsonArray::fromStringList(values));
    });
}

} // namespace

namespace UserLists {

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/zelk/lists.json"_qs;
}

QStringList read(const QString &name)
{
    return listIn(readAll(), name);
}

void add(const QString &name, const QString &value, int limit)
{
    change(name, [&](QStringList &values) {
        values.removeAll(value);
        values.prepend(value);
        if (values.size() > limit)
            values.resize(limit);
    });
}

void clear(const QString &name)
{
    change(name, [](QStringList &values) { values.clear(); });
}

QString value(const QString &name)
{
    return readAll().value(name).toString();
}

void setValue(const QString &name, const QString &value)
{
    changeFile([&](QJsonObject &lists) { lists.insert(name, value); });
}

} // namespace UserLists
