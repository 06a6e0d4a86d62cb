#pragma once

#include <QCursor>
#include <QGuiApplication>

// The busy cursor for as long as the object lives: a large file's load,
// recoloring or save can take longer than a person waits without a sign.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
