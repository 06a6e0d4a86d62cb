#include "Clipboard.h"

#include "RichTextMime.h"

#include <QClipboard>
#include <QGuiApplication>

#ifdef ZELK_HAVE_XCB
#include "SelectionProbe.h"
#endif

namespace {

const QMimeData *content()
{
    return QGuiApplication::clipboard()->mimeData();
}

#ifdef ZELK_HAVE_XCB
// Null where reading the clipboard waits for no other program: another
// platform than X11, or the clipboard is our own.
SelectionProbe *ownerProbe()
{
    if (QGuiApplication::platformName() != u"xcb" || QGuiApplication::clipboard()->ownsClipboard())
        return nullptr;
    return SelectionProbe::instance();
}
#endif

} // namespace

void Clipboard::whenOwnerAnswers(QObject *context, std::function<void()> answered)
{
#ifdef ZELK_HAVE_XCB
    if (SelectionProbe *probe = ownerProbe()) {
        probe->whenAnswering(context, std::move(answered));
        return;
    }
#endif
    QMetaObject::invokeMethod(context, std::move(answered), Qt::QueuedConnection);
}

bool Clipboard::ownerAnswers()
{
#ifdef ZELK_HAVE_XCB
    if (SelectionProbe *probe = ownerProbe())
        return probe->answers();
#endif
    return true;
}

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
