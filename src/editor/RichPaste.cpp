#include "RichPaste.h"

#include "KeptFormats.h"
#include "LineBreakCopy.h"
#include "LineBreaks.h"
#include "RichTextMime.h"
#include "RtfReader.h"
#include "Strikethrough.h"
#include "StyleTable.h"
#include "StyleWriter.h"

#include <QGuiApplication>
#include <QScopedValueRollback>
#include <cstring>
#include <utility>

RichPaste::RichPaste(const QsciScintillaBase &editor, StyleTable &styles, const StyleWriter &writer,
                     KeptFormats &kept, const RuleColoredCheck &isRuleColored,
                     LineEnding lineEnding, Inserted inserted)
    : m_sci(editor)
    , m_styles(styles)
    , m_writer(writer)
    , m_kept(kept)
    , m_isRuleColored(isRuleColored)
    , m_lineEnding(std::move(lineEnding))
    , m_inserted(std::move(inserted))
{
}

void RichPaste::read(QClipboard::Mode mode, RichTextMime::Need need,
                     const std::function<void(const QMimeData *)> &use) const
{
    if (m_readClipboard)
        m_readClipboard(mode, need, use);
    else
        use(QGuiApplication::clipboard()->mimeData(mode));
}

bool RichPaste::canPaste() const
{
    bool pastable = false;
    read(QClipboard::Clipboard, RichTextMime::Need::Formats, [&](const QMimeData *clipboard) {
        pastable = RichTextMime::hasText(clipboard) || RichTextMime::hasRtf(clipboard);
    });
    return pastable;
}

// Foreign rich text keeps its formats; our own conversion, a rich text that
// is only the plain text colored by the rule, or one that yields no text,
// gives way to the plain text.
void RichPaste::insert(const QMimeData *mime)
{
    const QString text = RichTextMime::text(mime);
    if (RichTextMime::hasRtf(mime) && !RichTextMime::isLazyConversion(mime)) {
        const QByteArray rtf = RichTextMime::rtf(mime);
        const bool ruleColored
            = RichTextMime::hasText(mime) && m_isRuleColored && m_isRuleColored(text, rtf);
        if (!ruleColored) {
            const RtfText pasted = RtfReader::read(rtf);
            if (!pasted.utf8.isEmpty()) {
                insertRichText(pasted);
                return;
            }
        }
    }
    insertPlainText(text);
}

void RichPaste::pasteSelectionAt(QPoint at)
{
    m_sci.gotoPos(m_sci.positionFromPoint(at));
    read(QClipboard::Selection, RichTextMime::Need::TextAndRtf,
         [this](const QMimeData *selection) { insert(selection); });
}

bool RichPaste::drop(const QMimeData *mime, QPoint at, bool movesSelection)
{
    long position = m_sci.positionFromPoint(at);
    m_sci.beginUndoAction();
    if (movesSelection) {
        const long start = m_sci.selectionStart();
        const long end = m_sci.selectionEnd();
        if (position >= start && position <= end) {
            m_sci.endUndoAction();
            return false;
        }
        m_sci.replaceSelection("");
        if (position > end)
            position -= end - start;
    }
    m_sci.gotoPos(position);
    insert(mime);
    m_sci.setSelection(position, m_sci.currentPos());
    m_sci.endUndoAction();
    return true;
}

// By length, not as a C string: a NUL in the text stays, with what follows it.
void RichPaste::insertPlainText(const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = withLineBreaks(text, m_lineEnding()).toUtf8();
    m_sci.beginUndoAction();
    m_sci.replaceSelection("");
    addText(utf8);
    m_sci.endUndoAction();
}

// The text goes in as one edit and one undo step, then gets its styles in
// one hand-over; each format is looked up once, not once per run.
void RichPaste::insertRichText(const RtfText &pasted)
{
    QList<char> styleOfFormat;
    QList<qint32> keyOfFormat;
    KeptFormats::Entry kept { false, 0, 0, 0, {}, {} };
    for (const RtfCharFormat &format : pasted.formats) {
        const int style = m_styles.styleFor(format);
        styleOfFormat.append(char(style));
        const auto key = m_styles.keyOf(style);
        keyOfFormat.append(key ? qint32(kept.keys.size()) : KeptFormats::Entry::kNoKey);
        if (key)
            kept.keys.append(*key);
    }
    const QByteArray eolBytes = m_lineEnding().toUtf8();
    LineBreakCopy copy(pasted.utf8, eolBytes);
    QByteArray styles(copy.maxSize(), Qt::Uninitialized);
    QList<std::pair<long, long>> struck;
    kept.runs.reserve(pasted.runs.size());
    long offset = 0;
    for (const RtfText::Run &run : pasted.runs) {
        const long length = long(copy.copyRun(run.length));
        std::memset(styles.data() + offset, styleOfFormat.at(run.format), length);
        if (pasted.formats[run.format].strike) {
            if (!struck.isEmpty() && struck.last().first + struck.last().second == offset)
                struck.last().second += length;
            else
                struck.append({ offset, length });
        }
        kept.append(length, keyOfFormat.at(run.format));
        offset += length;
    }
    const QByteArray utf8 = copy.take();
    styles.truncate(utf8.size());

    m_sci.beginUndoAction();
    {
        const QScopedValueRollback pasting(m_pastingRichText, true);
        m_sci.replaceSelection("");
        const long start = m_sci.currentPos();
        addText(utf8);
        m_writer.applyStyles(start, std::move(styles));
        m_sci.setIndicatorCurrent(Strikethrough::kPastedIndicator);
        for (const auto &[from, length] : std::as_const(struck))
            m_sci.fillIndicator(start + from, length);
        if (kept.hasFormats())
            m_kept.keepPasted(std::move(kept), start, utf8);
    }
    m_sci.endUndoAction();
    m_styles.settle();
}

// Inserts text at the caret unheard: for its notification QScintilla would
// copy the whole of it, megabytes perhaps, while the rule styles it. What
// the notification brings follows once the text is in.
void RichPaste::addText(QByteArrayView utf8)
{
    const long position = m_sci.currentPos();
    const long events = m_sci.modEventMask();
    m_sci.setModEventMask(0);
    m_sci.addText(utf8);
    m_sci.setModEventMask(events);
    m_inserted(position, utf8);
}
