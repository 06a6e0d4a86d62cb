#pragma once

#include "Clipboard.h"
#include "RichTextMime.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

// The clipboard as the program reads it: through Clipboard::read, with
// RichTextMime's view of its formats.
struct ClipboardContent
{
    bool hasText = false;
    QString text;
    bool hasRtf = false;
    QByteArray rtf;
};

inline ClipboardContent readClipboard()
{
    ClipboardContent content;
    Clipboard::read(QClipboard::Clipboard, RichTextMime::Need::TextAndRtf,
                    [&content](const QMimeData *data) {
                        content = { RichTextMime::hasText(data), RichTextMime::text(data),
                                    RichTextMime::hasRtf(data), RichTextMime::rtf(data) };
                    });
    return content;
}

// Text and RTF as another program's copy leaves them on the clipboard.
inline void putTextAndRtf(const QString &text, const QByteArray &rtf)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(u"text/rtf"_qs, rtf);
    QGuiApplication::clipboard()->setMimeData(data);
}
