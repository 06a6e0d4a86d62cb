#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The local path of a dropped file's address (a file manager's
// text/uri-list); empty for an address that is no local file.
QString PathFromDroppedUrl(const QUrl &url);

// The first local file among a drop's addresses; empty when there is none.
QString FirstDroppedFile(const QList<QUrl> &urls);
