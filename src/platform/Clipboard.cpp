#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <algorithm>

namespace {

const QString kTextFormat = QStringLiteral("text/plain");
const QString kRtfFormat = QStringLiteral("text/rtf");
#ifdef Q_OS_WIN
// The registered Windows format that word processors and rich edit controls read.
const QString kWindowsRtfFormat
    = QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\"");
#endif

// Every name under which RTF may arrive; text/rtf is the one we write.
QStringList rtfFormats()
{
    QStringList formats { kRtfFormat, QStringLiteral("application/rtf") };
#ifdef Q_OS_WIN
    formats.append(kWindowsRtfFormat);
#endif
    return formats;
}

const QMimeData *content()
{
    return QGuiApplication::clipboard()->mimeData();
}

} // namespace

bool Clipboard::hasText()
{
    // Not QMimeData::hasText(), which also answers yes for a list of URLs.
    const QMimeData *data = content();
    return data && data->hasFormat(kTextFormat);
}

bool Clipboard::hasRtf()
{
    const QMimeData *data = content();
    if (!data)
        return false;
    const QStringList formats = rtfFormats();
    return std::any_of(formats.begin(), formats.end(),
                       [data](const QString &format) { return data->hasFormat(format); });
}

QString Clipboard::text()
{
    const QMimeData *data = content();
    return data ? data->text() : QString();
}

QByteArray Clipboard::rtf()
{
    const QMimeData *data = content();
    if (!data)
        return {};
    for (const QString &format : rtfFormats()) {
        if (data->hasFormat(format))
            return data->data(format);
    }
    return {};
}

void Clipboard::setTextAndRtf(const QString &text, const QByteArray &rtf)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(kRtfFormat, rtf);
#ifdef Q_OS_WIN
    data->setData(kWindowsRtfFormat, rtf);
#endif
    // The clipboard takes ownership and drops whatever it held before.
    QGuiApplication::clipboard()->setMimeData(data);
}
