#include "RichTextMime.h"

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

} // namespace

bool RichTextMime::hasText(const QMimeData *data)
{
    return data && data->hasFormat(kTextFormat);
}

bool RichTextMime::hasRtf(const QMimeData *data)
{
    if (!data)
        return false;
    const QStringList formats = rtfFormats();
    return std::any_of(formats.begin(), formats.end(),
                       [data](const QString &format) { return data->hasFormat(format); });
}

QString RichTextMime::text(const QMimeData *data)
{
    return data ? data->text() : QString();
}

QByteArray RichTextMime::rtf(const QMimeData *data)
{
    if (!data)
        return {};
    for (const QString &format : rtfFormats()) {
        if (data->hasFormat(format))
            return data->data(format);
    }
    return {};
}

QMimeData *RichTextMime::textAndRtf(const QString &text, const QByteArray &rtf)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(kRtfFormat, rtf);
#ifdef Q_OS_WIN
    data->setData(kWindowsRtfFormat, rtf);
#endif
    return data;
}
