#include "Clipboard.h"

#include "RichTextMime.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QMimeData *content()
{
    return QGuiApplication::clipboard()->mimeData();
}

} // namespace

bool Clipboard::hasText()
{
    return RichTextMime::hasText(content());
}

bool Clipboard::hasRtf()
{
    return RichTextMime::hasRtf(content());
}

QString Clipboard::text()
{
    return RichTextMime::text(content());
}

QByteArray Clipboard::rtf()
{
    return RichTextMime::rtf(content());
}

void Clipboard::setTextAndRtf(const QString &text, const QByteArray &rtf)
{
    // The clipboard takes ownership and drops whatever it held before.
    QGuiApplication::clipboard()->setMimeData(RichTextMime::textAndRtf(text, rtf));
}

void Clipboard::setTextAndRtf(const QString &text, std::function<QByteArray()> makeRtf)
{
    QGuiApplication::clipboard()->setMimeData(RichTextMime::textAndRtf(text, std::move(makeRtf)));
}
