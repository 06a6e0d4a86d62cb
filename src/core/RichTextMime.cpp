/*
 * Reads plain text and RTF out of Qt mime data, and builds mime data that offers both while
 * putting off the making of the RTF. LazyRtfMimeData lists the RTF formats from the start and runs
 * its function at the first request for one of them, keeping the bytes for later requests. The
 * reading functions accept null and answer with false or an empty value.
 */
#include "RichTextMime.h"

#include <QMimeData>
#include <QStringList>
#include <algorithm>

namespace {

const QString kRtfFormat = QStringLiteral("text/rtf");
#ifdef Q_OS_WIN
// The registered Windows format that word processors and rich edit controls read.
const QString kWindowsRtfFormat
    = QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\"");
#endif

// The RTF formats that we write.
QStringList writtenRtfFormats()
{
    // Narrower than rtfFormats(): "application/rtf" is accepted from others but not offered.
    QStringList formats { kRtfFormat };
#ifdef Q_OS_WIN
    formats.append(kWindowsRtfFormat);
#endif
    return formats;
}

class LazyRtfMimeData : public QMimeData
{
public:
    LazyRtfMimeData(const QString &text, std::function<QByteArray()> makeRtf)
        : m_makeRtf(std::move(makeRtf))
    {
        setText(text);
    }

    // The base class knows only the text set in the constructor, so the RTF names are added here,
    // before any RTF exists.
    QStringList formats() const override { return QMimeData::formats() + writtenRtfFormats(); }
    bool hasFormat(const QString &mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (!writtenRtfFormats().contains(mimeType))
            return QMimeData::retrieveData(mimeType, type);
        // The function is emptied before it runs, so it runs once at most, and what it captured is
        // released afterwards. Both members are mutable because Qt asks through a const method.
        if (m_makeRtf)
            m_rtf = std::exchange(m_makeRtf, nullptr)();
        return m_rtf;
    }

private:
    mutable std::function<QByteArray()> m_makeRtf;
    mutable QByteArray m_rtf;
};

} // namespace

const QString RichTextMime::kTextFormat = QStringLiteral("text/plain");

QStringList RichTextMime::rtfFormats()
{
    QStringList formats { kRtfFormat, QStringLiteral("application/rtf") };
#ifdef Q_OS_WIN
    formats.append(kWindowsRtfFormat);
#endif
    return formats;
}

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
    // The first format present wins, in the order of rtfFormats(), even if its data is empty.
    for (const QString &format : rtfFormats()) {
        if (data->hasFormat(format))
            return data->data(format);
    }
    return {};
}

// The caller owns the returned object until it hands it on. makeRtf may run much later, so
// whatever it captures must still be valid then.
QMimeData *RichTextMime::textAndRtf(const QString &text, std::function<QByteArray()> makeRtf)
{
    return new LazyRtfMimeData(text, std::move(makeRtf));
}

bool RichTextMime::isLazyConversion(const QMimeData *data)
{
    // A null pointer casts to null and so gives false.
    return dynamic_cast<const LazyRtfMimeData *>(data) != nullptr;
}
