#include "Clipboard.h"

#include "RichTextMime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#ifdef ZELK_HAVE_XCB
#include "SelectionReader.h"
#endif

#ifdef ZELK_HAVE_XCB
namespace {

// Null where reading waits for no other program: another platform than
// X11, or the clipboard is our own.
SelectionReader *ownerReader(QClipboard::Mode mode)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool ours
        = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    if (QGuiApplication::platformName() != u"xcb" || ours)
        return nullptr;
    return SelectionReader::instance();
}

} // namespace
#endif

void Clipboard::read(QClipboard::Mode mode, RichTextMime::Need need,
                     const std::function<void(const QMimeData *)> &use)
{
#ifdef ZELK_HAVE_XCB
    if (SelectionReader *reader = ownerReader(mode)) {
        if (const std::unique_ptr<QMimeData> content = reader->read(mode, need))
            use(content.get());
        return;
    }
#endif
    use(QGuiApplication::clipboard()->mimeData(mode));
}

void Clipboard::whenRead(QObject *context, QClipboard::Mode mode, RichTextMime::Need need,
                         std::function<void(const QMimeData *)> use)
{
#ifdef ZELK_HAVE_XCB
    if (SelectionReader *reader = ownerReader(mode)) {
        reader->whenRead(context, mode, need, std::move(use));
        return;
    }
#endif
    QMetaObject::invokeMethod(
        context,
        [mode, use = std::move(use)] { use(QGuiApplication::clipboard()->mimeData(mode)); },
        Qt::QueuedConnection);
}

void Clipboard::setTextAndRtf(const QString &text, std::function<QByteArray()> makeRtf)
{
    QGuiApplication::clipboard()->setMimeData(RichTextMime::textAndRtf(text, std::move(makeRtf)));
}
