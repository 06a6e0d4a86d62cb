#pragma once

#include "ChangeNotices.h"
#include "Color.h"
#include "DeferredColoring.h"
#include "DocumentFile.h"
#include "EditorCommands.h"
#include "KeptFormats.h"
#include "NativePath.h"
#include "PositionMap.h"
#include "RichPaste.h"
#include "RichTextFont.h"
#include "ScintillaCalls.h"
#include "SearchMarks.h"
#include "Strikethrough.h"
#include "StyleTable.h"
#include "StyleWriter.h"
#include "TextReplacement.h"

#include <Qsci/qsciscintilla.h>
#include <functional>
#include <memory>
#include <optional>

class RuleStyles;
class TagSet;

// The editor pane: a Scintilla editor in UTF-8 without a lexer, so that
// only our code styles the text. Each character carries a style, and each
// style one color: style 0 the text color, style 1 the tag color (with
// their twins 2 and 3 on long runs), further ones allocated on first use. Text takes the tag rule
// whichever way it comes in (typed, an input method, a paste, a drop, undo and redo), except
// pasted rich text, which keeps its formats, through undo and redo too; typed control characters
// (Enter, Tab), and typed text while there is no rule, take the insertion style. Positions count
// UTF-16 code units, as QString does; a position inside a surrogate pair stands for the start of
// the pair, except at the end of a selection, where it takes in the pair.
class RichTextBox : public QsciScintilla
{
    Q_OBJECT

public:
    explicit RichTextBox(QWidget *parent = nullptr);

    QString Text() const;
    int TextLength() const;

    int SelStart() const;
    void setSelStart(int start);
    void setSelLength(int length);
    QString SelText() const;

    // Lines count from 1; a last line break starts an empty last line.
    int lineCount() const;
    int caretLine() const;
    // The caret to the start of line, nothing selected, the line in view.
    void goToLine(int line);

    void setStyleColors(Color text, Color tag);
    // Which characters are tag characters. A typed one makes the tag style
    // the insertion style, any other typed character the text style.
    void setTagRule(std::shared_ptr<const TagSet> tags);
    // Recognises a rich text that only colors the plain text beside it by
    // the tag rule: such a paste takes the plain text and the rule.
    void setRuleColoredRtf(std::function<bool(const QString &text, const QByteArray &rtf)> check);
    // Reads the clipboard, or the X selection, for a paste and for the
    // context menu's Paste: calls use with what it holds, or never, when the
    // program that holds it does not hand it over in time. A paste may
    // fetch and insert megabytes, and the window may show it is busy
    // meanwhile. Without one, Qt's clipboard is read.
    using ClipboardReader = RichPaste::ClipboardReader;
    void setClipboardReader(ClipboardReader read);
    // Restyles a non-empty selection; in every case the color becomes the
    // insertion style, until a character typed by the rule changes it.
    void setSelColor(Color color);
    // Styles the characters of [start, end) by the tag rule, in one pass and
    // one hand-over to Scintilla: those in tags take tagColor, every other
    // one textColor. Once every style number is taken and none is free, a
    // color shows in its nearest style.
    void restyleByRule(int start, int end, const TagSet &tags, Color textColor, Color tagColor);
    // restyleByRule over the whole text, for what is shown: the rest takes
    // the rule when it is shown or its styles are read, unless styles are
    // written over it first (a paste of rich text keeps its formats).
    void restyleAllByRule(const TagSet &tags, Color textColor, Color tagColor);
    // Styles what restyleAllByRule left of bytes [start, end), or of the
    // whole text: for code that reads Scintilla's styles itself.
    void ensureStyled(long start, long end) const { m_deferred.ensureStyled(start, end); }
    void ensureStyled() const { m_deferred.ensureStyled(0, m_sci.length()); }

    RichTextFont Font() const { return m_font; }
    void setFont(const RichTextFont &font);

    Color BackColor() const { return m_backColor; }
    void setBackColor(Color color);

    // Plain text only. Throw AppError; a failed load or save leaves the
    // text and the file as they were. A load returns the form of the file's
    // bytes, and lines inserted after it take the file's line ending.
    DocumentFile::Format LoadFile(const NativePath &path);
    void SaveFile(const NativePath &path, DocumentCodec::Encoding encoding);
    // Replaces the text with utf8, as a load does, without a file.
    void LoadText(QByteArray utf8, DocumentCodec::LineEnding ending);
    // The line ending of lines inserted from now on.
    void setLineEnding(DocumentCodec::LineEnding ending);
    // The text as Scintilla holds it, valid until the next edit.
    QByteArrayView utf8() const;

    // What the context menu's find, replace, go-to-line and recent-files entries do.
    void setEditorCommands(EditorCommands commands);

    // What a search starts with: the selection up to its first line break,
    // or else the word at the caret.
    QString selectionOrWord() const;
    // The selection as byte positions of utf8(), start and end.
    std::pair<long, long> selectionBytes() const;
    // Selects bytes [start, end) and scrolls them into view with lines around them.
    void selectFound(long start, long end);
    // Replaces bytes [start, end) as one edit and one undo step; the new text takes the rule.
    void replaceBytes(long start, long end, QByteArrayView utf8);
    // Every replacement (in order, none overlapping) as one edit and one undo
    // step: the new text takes the rule, the text between keeps its styles.
    void replaceAll(const QList<TextReplacement> &replacements);
    // Marks byte ranges (start, length) of the text; Escape in the editor clears them.
    void markFound(const QList<std::pair<long, long>> &ranges) { m_searchMarks.mark(ranges); }
    void clearFoundMarks() { m_searchMarks.clear(); }

    void Move(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    // VK_PROCESSKEY: the key code Windows reports while an input method composes.
    static constexpr int kImeProcessKey = 229;

public slots:
    void paste() override;
    // QsciScintilla's own edits, each answered before it returns.
    void setText(const QString &text) override;
    void append(const QString &text) override;
    void insert(const QString &text) override;
    void insertAt(const QString &text, int line, int index) override;
    void clear() override;
    void cut() override;
    void removeSelectedText() override;
    void replaceSelectedText(const QString &text) override;
    void undo() override;
    void redo() override;

signals:
    // Before the widget handles the key: its Windows virtual-key code
    // (kImeProcessKey while an input method composes) and its ShiftState bits.
    void KeyDown(int keyCode, int shift);
    // Before the character goes in: the character, or a control code
    // (Enter 13, Ctrl+V 22, ...).
    void KeyPress(char32_t keyAscii);
    // Text was inserted or deleted, or LoadFile replaced it; style changes
    // are no edits.
    void Change();
    // At once, as text is inserted or deleted (Change may come later): the
    // bytes of utf8() before position stay as they were.
    void textEditedFrom(long position);
    // A drop that carries files (a file manager's): they are to be opened,
    // not inserted.
    void filesDropped(const QList<QUrl> &urls);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // The style typed text takes; a non-empty selection takes it at once.
    void setInsertionStyle(int style);

    void onModified(int position, int modificationType, const char *text, int length);
    // Every edit, however it is heard: what follows positions in the text learns of it.
    void textEdited(long from);
    void appendInSlices(QByteArrayView utf8);
    void typeCharacters(QKeyEvent *event);
    void styleByRule(long start, long length);
    void onUndoStep(int modificationType, int token);
    void restyleReplaced(const QList<TextReplacement> &replacements, bool byUndo);
    void styleInserted(const RuleStyles *rule, long start, QByteArrayView text);
    void writeRuleStyles(long start, long length, const TagSet &tags, int textStyle, int tagStyle);

    void applyFont();
    QString lineEnding() const;

    Color m_backColor = 0xFFFFFF;
    ScintillaCalls m_sci;
    PositionMap m_positions;
    ChangeNotices m_notices;
    // Styling what is left changes none of the colors the editor stands for.
    mutable DeferredColoring m_deferred;
    StyleTable m_styles;
    StyleWriter m_styleWriter;
    KeptFormats m_keptFormats;
    int m_insertionStyle = 0;
    std::shared_ptr<const TagSet> m_tags;
    std::function<bool(const QString &, const QByteArray &)> m_isRuleColoredRtf;
    RichPaste m_paste;
    Strikethrough m_strikethrough;
    SearchMarks m_searchMarks;
    EditorCommands m_editorCommands;
    RichTextFont m_font;
    // The replacements of each replace all in the undo history, by the token
    // of its first step / 2: its undo and redo go unheard between its first
    // and last step, which restyle what it touched.
    QList<QList<TextReplacement>> m_replaceAlls;
    // While an undo or redo goes through a replace all: the event mask to go back to.
    std::optional<long> m_eventsAfterReplaceAll;
    QByteArray m_insertedStyles;
    bool m_loading = false;
    bool m_inInputMethod = false;
    // A key is inserting what it types: it takes the insertion style.
    bool m_typing = false;
};
