#pragma once

#include "RichTextMime.h"
#include "ScintillaCalls.h"

#include <QByteArrayView>
#include <QClipboard>
#include <QPoint>
#include <QString>
#include <functional>

class KeptFormats;
class QMimeData;
class StyleTable;
class StyleWriter;
struct RtfText;

// What a paste, a drop and a middle-button paste insert: a foreign rich
// text with its formats, else the plain text, which the rule styles. Each
// goes in as one edit and one undo step, every line break as the
// document's own.
class RichPaste
{
public:
    using RuleColoredCheck = std::function<bool(const QString &text, const QByteArray &rtf)>;
    // Text went in at position unheard, for the editor to answer as it
    // answers Scintilla's notice of an insertion.
    using Inserted = std::function<void(long position, QByteArrayView utf8)>;

    using ClipboardReader = std::function<void(QClipboard::Mode mode, RichTextMime::Need need,
                                               const std::function<void(const QMimeData *)> &use)>;

    // The document's line ending, as it is at each paste.
    using LineEnding = std::function<QString()>;

    // isRuleColored recognises a rich text that only colors its plain text
    // by the rule; it may be empty, and is read at each paste.
    RichPaste(const QsciScintillaBase &editor, StyleTable &styles, const StyleWriter &writer,
              KeptFormats &kept, const RuleColoredCheck &isRuleColored, LineEnding lineEnding,
              Inserted inserted);

    // Without one, Qt's clipboard is read.
    void setClipboardReader(ClipboardReader read) { m_readClipboard = std::move(read); }
    // Calls use with what the clipboard or the X selection holds, or never.
    void read(QClipboard::Mode mode, RichTextMime::Need need,
              const std::function<void(const QMimeData *)> &use) const;
    // The clipboard holds text or rich text; false while its owner does
    // not say what it holds.
    bool canPaste() const;

    // Replaces the selection with what mime holds.
    void insert(const QMimeData *mime);
    // The X selection's text at a point of the view, as a middle click pastes it.
    void pasteSelectionAt(QPoint at);
    // Inserts what mime holds at a point of the view and selects it; with
    // movesSelection, the selection goes from where it was. False, and
    // nothing done, when it would move the selection into itself.
    bool drop(const QMimeData *mime, QPoint at, bool movesSelection);

    // Rich text is going in: the rule keeps off it.
    bool pastingRichText() const { return m_pastingRichText; }

private:
    void insertPlainText(const QString &text);
    void insertRichText(const RtfText &pasted);
    void addText(QByteArrayView utf8);

    ScintillaCalls m_sci;
    StyleTable &m_styles;
    const StyleWriter &m_writer;
    KeptFormats &m_kept;
    const RuleColoredCheck &m_isRuleColored;
    LineEnding m_lineEnding;
    Inserted m_inserted;
    ClipboardReader m_readClipboard;
    bool m_pastingRichText = false;
};
