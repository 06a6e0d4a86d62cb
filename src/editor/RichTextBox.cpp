#include "RichTextBox.h"

#include "AssistiveTechnology.h"
#include "CodePoint.h"
#include "ContextMenu.h"
#include "DroppedFile.h"
#include "FontWarmUp.h"
#include "KeyCodes.h"
#include "RichTextMime.h"
#include "RuleStyles.h"
#include "TagSet.h"
#include "Twips.h"
#include "TypedKeys.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString kSource = QStringLiteral("RichTextBox");
// QScintilla copies every insertion whole into a QString for its
// notifications: a large file goes in in slices, so that copy stays small.
constexpr qsizetype kLoadSlice = 4 << 20;
// Room left after a loaded text for what is typed into it: Scintilla grows
// its buffers (a copy of the whole text and of its styles) whenever its gap
// is no longer than what goes in, which on a large text is a key that waits
// for hundreds of megabytes to be moved.
constexpr qsizetype kTypingRoom = 1 << 20;
// Lines kept in view above and below a match that is scrolled to.
constexpr long kLinesAroundFound = 3;
// The most of the caret's line an input method is handed on either side of the caret.
constexpr long kSurroundingBytes = 1024;

bool isContinuationByte(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QsciScintilla(parent)
    , m_sci(*this)
    , m_positions(*this)
    , m_notices(*this,
                [this](int position, int modificationType, const char *text, int length) {
                    textEdited(position);
                    onModified(position, modificationType, text, length);
                })
    , m_deferred(*this)
    , m_styles(*this, m_deferred)
    , m_styleWriter(*this, m_deferred)
    , m_keptFormats(*this, m_styles, m_styleWriter)
    , m_paste(
          *this, m_styles, m_styleWriter, m_keptFormats, m_isRuleColoredRtf,
          [this] { return lineEnding(); },
          [this](long position, QByteArrayView utf8) {
              m_notices.complete();
              textEdited(position);
              onModified(int(position), SC_MOD_INSERTTEXT, utf8.constData(), int(utf8.size()));
              AssistiveTechnology::tellInserted(*this, position, utf8);
          })
    , m_strikethrough(*this)
    , m_searchMarks(*this)
{
    setUtf8(true);
    m_sci.setContainerLexer();
    m_sci.setMarginCount(0);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setTabWidth(8);
    m_sci.setScrollWidth(1);
    m_sci.setScrollWidthTracking(true);
    // Redo answers Ctrl+Shift+Z too, as in most editors besides Windows' Ctrl+Y.
    standardCommands()
        ->find(QsciCommand::Redo)
        ->setAlternateKey((Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toCombined());
    // One KeyDown and one KeyPress for every key, as the key handlers expect.
    setAttribute(Qt::WA_KeyCompression, false);
    setLineEnding(DocumentCodec::platformLineEnding());

    m_font.Name = QWidget::font().family();
    m_font.Size = QWidget::font().pointSizeF();
    applyFont();
    setBackColor(m_backColor);
    // Black until the settings give the rule's colors.
    setStyleColors(0x000000, 0x000000);

    // QsciScintilla answers every caret move with the caret's column, counted
    // from its line's start, for cursorPositionChanged and brace matching:
    // the editor uses neither, and on a line of megabytes that count is what
    // a key or End waits for. The slot is QScintilla's own, named: an update
    // that renames it must not go unnoticed.
    if (!disconnect(this, SIGNAL(SCN_UPDATEUI(int)), this, SLOT(handleUpdateUI(int))))
        qWarning("RichTextBox: QsciScintilla::handleUpdateUI is not there to disconnect; "
                 "every caret move counts its column");
    // First: a change still to be answered is answered before the next one is heard.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char *, int length) {
                m_notices.notice(position, modificationType, length);
            });
    AssistiveTechnology::follow(*this, [this](bool listens) {
        m_notices.setDoneChangesHeard(listens);
        // A screen reader asks QScintilla's accessible object for the styles of any text.
        if (listens)
            ensureStyled();
    });
    m_notices.setDoneChangesHeard(AssistiveTechnology::listens());
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichTextBox::onModified);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int modificationType, const char *, int, int, int, int, int, int token) {
                onUndoStep(modificationType, token);
            });
    // With no lexer, Scintilla asks us for the styles of what it is about to show.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        m_notices.complete();
        m_deferred.styleNeeded(position);
    });
    FontWarmUp::afterFirstPaint(*this, m_font);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType) {
                if (modificationType
                    & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_BEFOREINSERT
                       | SC_MOD_BEFOREDELETE))
                    textEdited(position);
            });
}

QString RichTextBox::Text() const
{
    return textOfUtf8(utf8());
}

QByteArrayView RichTextBox::utf8() const
{
    return { m_sci.characterPointer(), qsizetype(m_sci.length()) };
}

int RichTextBox::TextLength() const
{
    return m_positions.textLength();
}

int RichTextBox::SelStart() const
{
    return m_positions.codeUnitPosition(m_sci.selectionStart());
}

int RichTextBox::lineCount() const
{
    return int(m_sci.lineCount());
}

int RichTextBox::caretLine() const
{
    return int(m_sci.lineFromPosition(m_sci.currentPos())) + 1;
}

void RichTextBox::goToLine(int line)
{
    m_sci.gotoLine(line - 1);
}

void RichTextBox::setSelStart(int start)
{
    m_sci.gotoPos(m_positions.bytePosition(start));
}

void RichTextBox::setSelLength(int length)
{
    const long start = m_sci.selectionStart();
    const long end
        = m_positions.bytePosition(m_positions.codeUnitPosition(start) + std::max(length, 0), true);
    m_sci.setSelection(start, end);
}

QString RichTextBox::SelText() const
{
    return selectedText();
}

void RichTextBox::setStyleColors(Color text, Color tag)
{
    m_styles.setColors(text, tag);
    m_sci.setCaretFore(text);
    m_strikethrough.setColor(text);
}

void RichTextBox::setTagRule(std::shared_ptr<const TagSet> tags)
{
    m_tags = std::move(tags);
}

void RichTextBox::setRuleColoredRtf(
    std::function<bool(const QString &text, const QByteArray &rtf)> check)
{
    m_isRuleColoredRtf = std::move(check);
}

void RichTextBox::setClipboardReader(ClipboardReader read)
{
    m_paste.setClipboardReader(std::move(read));
}

void RichTextBox::setSelColor(Color color)
{
    setInsertionStyle(m_styles.styleFor(color));
}

void RichTextBox::setInsertionStyle(int style)
{
    m_insertionStyle = style;
    m_styles.keep(m_insertionStyle);
    const long start = m_sci.selectionStart();
    const long end = m_sci.selectionEnd();
    if (end > start)
        m_styleWriter.styleBytes(start, end - start, m_insertionStyle);
    m_styles.settle();
}

void RichTextBox::restyleByRule(int start, int end, const TagSet &tags, Color textColor,
                                Color tagColor)
{
    const long from = m_positions.bytePosition(start);
    const long length = m_positions.bytePosition(end, true) - from;
    if (length > 0)
        writeRuleStyles(from, length, tags, m_styles.styleFor(textColor),
                        m_styles.styleFor(tagColor));
    m_styles.settle();
}

void RichTextBox::restyleAllByRule(const TagSet &tags, Color textColor, Color tagColor)
{
    const int textStyle = m_styles.styleFor(textColor);
    const int tagStyle = m_styles.styleFor(tagColor);
    // Deferred text reads as the rule's until it is styled: only the rule's own styles wait.
    if (textStyle < StyleTable::kTwinOffset && tagStyle < StyleTable::kTwinOffset) {
        m_deferred.deferAll(tags, textStyle, tagStyle);
        if (AssistiveTechnology::listens()) {
            ensureStyled();
        } else {
            // What is shown is styled now: Scintilla lays out a shown line
            // before it asks for its styles, and shapes a long run of one
            // style anew on every layout, so a long line unstyled would be
            // shaped whole before it is styled, and again after.
            const long first = m_sci.firstVisibleLine();
            const long last = first + m_sci.linesOnScreen();
            ensureStyled(m_sci.positionFromLine(first),
                         last < m_sci.lineCount() ? m_sci.positionFromLine(last) : m_sci.length());
        }
    } else if (const long length = m_sci.length(); length > 0)
        writeRuleStyles(0, length, tags, textStyle, tagStyle);
    m_styles.settle();
}

void RichTextBox::writeRuleStyles(long start, long length, const TagSet &tags, int textStyle,
                                  int tagStyle)
{
    const RuleStyles rule(tags, char(textStyle), char(tagStyle));
    QByteArray styles(length, Qt::Uninitialized);
    rule.write(reinterpret_cast<const uchar *>(m_sci.rangePointer(start, length)), length,
               styles.data());
    m_styleWriter.applyStyles(start, std::move(styles));
}

void RichTextBox::setFont(const RichTextFont &font)
{
    m_font = font;
    applyFont();
}

void RichTextBox::setBackColor(Color color)
{
    m_backColor = color;
    m_styles.setBackColor(color);
}

DocumentFile::Format RichTextBox::LoadFile(const NativePath &path)
{
    DocumentFile::Contents file = DocumentFile::read(path, kSource);
    LoadText(std::move(file.utf8), file.format.lineEnding);
    return file.format;
}

void RichTextBox::LoadText(QByteArray utf8, DocumentCodec::LineEnding ending)
{
    m_notices.complete();
    {
        const QScopedValueRollback loading(m_loading, true);
        m_sci.setUndoCollection(false);
        m_sci.clearAll();
        m_notices.complete();
        // Kept up to date while the text goes in, the index would cost more
        // than the insertion itself; the first position that needs it builds it.
        m_positions.releaseIndex();
        // On the empty document: once the text is in, the caret's place
        // would lay out the whole first line, which may be all of it.
        m_sci.gotoPos(0);
        // Unheard: QScintilla would copy each slice to UTF-16 and count the
        // characters before it for accessibility; we emit Change once, below.
        const long events = m_sci.modEventMask();
        m_sci.setModEventMask(0);
        appendInSlices(utf8);
        m_sci.setModEventMask(events);
        m_deferred.clear();
        textEdited(0);
        // The bytes are let go as soon as Scintilla holds the text: a large
        // one must not be held three times over.
        utf8 = {};
        m_sci.setUndoCollection(true);
        m_sci.emptyUndoBuffer();
        m_keptFormats.clear();
        m_replaceAlls.clear();
        m_sci.setSavePoint();
    }
    setLineEnding(ending);
    emit Change();
}

void RichTextBox::textEdited(long from)
{
    m_positions.textChanged();
    emit textEditedFrom(from);
}

void RichTextBox::appendInSlices(QByteArrayView utf8)
{
    m_sci.allocate(long(utf8.size() + kTypingRoom));
    while (!utf8.isEmpty()) {
        qsizetype length = std::min(utf8.size(), kLoadSlice);
        // Never between the bytes of one character.
        while (length < utf8.size() && (uchar(utf8[length]) & 0xC0) == 0x80)
            ++length;
        m_sci.appendText(utf8.first(length));
        utf8 = utf8.sliced(length);
    }
}

void RichTextBox::SaveFile(const NativePath &path, DocumentCodec::Encoding encoding)
{
    // Encoded from the editor's own bytes: a copy of a large text as UTF-16
    // took as long as the write.
    DocumentFile::write(path, utf8(), encoding, kSource);
    m_sci.setSavePoint();
}

void RichTextBox::setEditorCommands(EditorCommands commands)
{
    m_editorCommands = std::move(commands);
}

QString RichTextBox::selectionOrWord() const
{
    auto [start, end] = selectionBytes();
    if (start == end) {
        start = m_sci.wordStart(start);
        end = m_sci.wordEnd(end);
    }
    const QByteArrayView text = utf8().sliced(start, end - start);
    const auto lineBreak
        = std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
    return textOfUtf8(QByteArrayView(text.begin(), lineBreak));
}

std::pair<long, long> RichTextBox::selectionBytes() const
{
    return { m_sci.selectionStart(), m_sci.selectionEnd() };
}

void RichTextBox::selectFound(long start, long end)
{
    m_sci.setSelection(start, end);
    // Lines never wrap, so a line of the text is a line of the view.
    const long line = m_sci.lineFromPosition(start);
    const long first = m_sci.firstVisibleLine();
    const long shown = m_sci.linesOnScreen();
    const long around = std::min(kLinesAroundFound, (shown - 1) / 2);
    if (line - around < first)
        m_sci.setFirstVisibleLine(std::max(line - around, 0L));
    else if (line + around >= first + shown)
        m_sci.setFirstVisibleLine(line + around - shown + 1);
    m_sci.scrollRange(start, end);
}

void RichTextBox::replaceBytes(long start, long end, QByteArrayView utf8)
{
    m_sci.beginUndoAction();
    m_sci.replaceRange(start, end, utf8);
    m_sci.endUndoAction();
    m_notices.complete();
}

void RichTextBox::replaceAll(const QList<TextReplacement> &replacements)
{
    if (replacements.isEmpty())
        return;
    m_notices.complete();
    qsizetype grows = 0;
    for (const TextReplacement &replacement : replacements)
        grows += replacement.text.size() - replacement.length;
    // Room for the whole new text at once, and for typing after it: growing
    // the buffer copies all of it.
    m_sci.allocate(m_sci.length() + long(std::max<qsizetype>(grows, 0)) + kTypingRoom);
    // Each new text would cut what is left to style, and every cut move all
    // the pieces after it: styled first, the span is cut in one pass.
    m_deferred.ensureStyled(replacements.first().start,
                            replacements.last().start + replacements.last().length);
    // Unheard, as a load: QScintilla would copy each new text for its notices.
    const long events = m_sci.modEventMask();
    m_sci.setModEventMask(0);
    std::optional<RuleStyles> rule;
    if (m_tags)
        rule.emplace(*m_tags, char(StyleTable::kTextStyle), char(StyleTable::kTagStyle));
    const long group = long(m_replaceAlls.size());
    m_replaceAlls.append(replacements);
    m_sci.beginUndoAction();
    m_sci.addUndoAction(2 * group);
    // From the last, so that the positions before stay as they are; the text
    // between is never touched, nor its styles.
    for (auto replacement = replacements.crbegin(); replacement != replacements.crend();
         ++replacement) {
        // An undo puts back the formats of what goes.
        m_keptFormats.keepDeleted(replacement->start, replacement->length);
        m_sci.replaceRange(replacement->start, replacement->start + replacement->length,
                           replacement->text);
        m_deferred.deleted(replacement->start, replacement->length);
        m_deferred.inserted(replacement->start, long(replacement->text.size()));
        styleInserted(rule ? &*rule : nullptr, replacement->start, replacement->text);
    }
    m_sci.addUndoAction(2 * group + 1);
    m_sci.endUndoAction();
    m_sci.setModEventMask(events);
    textEdited(replacements.first().start);
    emit Change();
}

// Undo and redo reach a replace all's steps from either end: the first step
// reached silences the edits, which QScintilla would answer each by counting
// from the text's start, and the other answers them all at once.
void RichTextBox::onUndoStep(int modificationType, int token)
{
    if (!(modificationType & SC_MOD_CONTAINER) || token / 2 >= m_replaceAlls.size())
        return;
    if (!m_eventsAfterReplaceAll) {
        // Before the steps, as before the replace all itself.
        m_deferred.ensureStyled(m_replaceAlls[token / 2].first().start, m_sci.length());
        m_eventsAfterReplaceAll = m_sci.modEventMask();
        m_sci.setModEventMask(SC_MOD_CONTAINER);
        return;
    }
    m_sci.setModEventMask(*m_eventsAfterReplaceAll);
    m_eventsAfterReplaceAll.reset();
    restyleReplaced(m_replaceAlls[token / 2], modificationType & SC_PERFORMED_UNDO);
    textEdited(0);
    emit Change();
}

// Undo puts back the replaced texts at their starts, redo the new texts
// where they stand after those before them.
void RichTextBox::restyleReplaced(const QList<TextReplacement> &replacements, bool byUndo)
{
    std::optional<RuleStyles> rule;
    if (m_tags)
        rule.emplace(*m_tags, char(StyleTable::kTextStyle), char(StyleTable::kTagStyle));
    // Nothing from the first replacement on is left to style (onUndoStep
    // styled it before the steps), so no range of what is left moves here.
    long shift = 0;
    if (!byUndo) {
        for (const TextReplacement &replacement : replacements)
            shift += long(replacement.text.size()) - replacement.length;
    }
    for (auto replacement = replacements.crbegin(); replacement != replacements.crend();
         ++replacement) {
        const long length = byUndo ? replacement->length : long(replacement->text.size());
        if (!byUndo)
            shift -= length - replacement->length;
        const long start = replacement->start + shift;
        styleInserted(rule ? &*rule : nullptr, start,
                      { m_sci.rangePointer(start, length), length });
        if (byUndo && length > 0)
            m_keptFormats.restore(start, length, m_sci.rangePointer(start, length), true);
    }
}

void RichTextBox::styleInserted(const RuleStyles *rule, long start, QByteArrayView text)
{
    const long length = long(text.size());
    if (length <= 0)
        return;
    m_strikethrough.coverInserted(start, length);
    m_insertedStyles.resize(length);
    if (rule)
        rule->write(reinterpret_cast<const uchar *>(text.data()), length, m_insertedStyles.data());
    else
        m_insertedStyles.fill(char(StyleTable::kTextStyle));
    m_styleWriter.styleInserted(start, text, m_insertedStyles.data());
}

void RichTextBox::Move(int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    const qreal dpiX = logicalDpiX();
    const qreal dpiY = logicalDpiY();
    setGeometry(twipsToPixels(leftTwips, dpiX), twipsToPixels(topTwips, dpiY),
                twipsToPixels(widthTwips, dpiX), twipsToPixels(heightTwips, dpiY));
}

void RichTextBox::paste()
{
    m_paste.read(QClipboard::Clipboard, RichTextMime::Need::TextAndRtf,
                 [this](const QMimeData *clipboard) {
                     m_paste.insert(clipboard);
                     m_notices.complete();
                     ensureCursorVisible();
                 });
}

void RichTextBox::setText(const QString &text)
{
    QsciScintilla::setText(text);
    m_notices.complete();
}

void RichTextBox::append(const QString &text)
{
    QsciScintilla::append(text);
    m_notices.complete();
}

void RichTextBox::insert(const QString &text)
{
    QsciScintilla::insert(text);
    m_notices.complete();
}

void RichTextBox::insertAt(const QString &text, int line, int index)
{
    QsciScintilla::insertAt(text, line, index);
    m_notices.complete();
}

void RichTextBox::clear()
{
    QsciScintilla::clear();
    m_notices.complete();
}

void RichTextBox::cut()
{
    QsciScintilla::cut();
    m_notices.complete();
}

void RichTextBox::removeSelectedText()
{
    QsciScintilla::removeSelectedText();
    m_notices.complete();
}

void RichTextBox::replaceSelectedText(const QString &text)
{
    QsciScintilla::replaceSelectedText(text);
    m_notices.complete();
}

void RichTextBox::undo()
{
    QsciScintilla::undo();
    m_notices.complete();
}

void RichTextBox::redo()
{
    QsciScintilla::redo();
    m_notices.complete();
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(windowsKeyCode(event), shiftState(event->modifiers()));
    // Before QScintilla, which takes Escape for itself.
    if (event->key() == Qt::Key_Escape)
        m_searchMarks.clear();
    if (typesText(event)) {
        typeCharacters(event);
        return;
    }
    if (const int code = controlCharacterCode(event))
        emit KeyPress(char32_t(code));
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    const QScopedValueRollback typing(m_typing, typesControlCharacter(event));
    QsciScintilla::keyPressEvent(event);
    m_notices.complete();
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    ContextMenu::exec(*this, event->globalPos(), m_paste.canPaste(), m_editorCommands);
    event->accept();
}

void RichTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits || !event->preeditString().isEmpty())
        emit KeyDown(kImeProcessKey, NoShiftMask);
    {
        // The preedit text goes in and out of the document while the input
        // method composes; only the commit changes the content.
        const QScopedValueRollback composing(m_inInputMethod, true);
        QsciScintilla::inputMethodEvent(event);
        m_notices.complete();
    }
    if (commits)
        emit Change();
}

void RichTextBox::onModified(int position, int modificationType, const char *text, int length)
{
    const bool restoring = modificationType & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO);
    if (modificationType & SC_MOD_INSERTTEXT)
        m_deferred.inserted(position, length);
    else if (modificationType & SC_MOD_DELETETEXT)
        m_deferred.deleted(position, length);
    if (modificationType & SC_MOD_BEFOREDELETE) {
        if (!restoring && !m_loading)
            m_keptFormats.keepDeleted(position, length);
        return;
    }
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    if (modificationType & SC_MOD_INSERTTEXT) {
        m_strikethrough.coverInserted(position, length);
        // Scintilla gives text put back by undo or redo no style: formats
        // kept for exactly that text at that place come back, the rest takes the rule.
        if (restoring) {
            styleByRule(position, length);
            m_keptFormats.restore(position, length, text, modificationType & SC_PERFORMED_UNDO);
        } else if (m_typing)
            m_styleWriter.styleBytes(position, length,
                                     m_styleWriter.typedStyle(position, m_insertionStyle));
        else if (!m_loading && !m_paste.pastingRichText())
            styleByRule(position, length);
    }
    if (!m_loading && !m_inInputMethod)
        emit Change();
}

void RichTextBox::styleByRule(long start, long length)
{
    if (!m_tags)
        m_styleWriter.styleBytes(start, length, StyleTable::kTextStyle);
    else if (length > 0)
        writeRuleStyles(start, length, *m_tags, StyleTable::kTextStyle, StyleTable::kTagStyle);
}

void RichTextBox::typeCharacters(QKeyEvent *event)
{
    const QString text = event->text();
    for (qsizetype i = 0; i < text.size();) {
        const Character ch = Character::at(text, i);
        const QString character = text.mid(i, ch.units);
        i += ch.units;
        emit KeyPress(ch.value);
        // Straight from the rule, and as setSelColor would: a selection the
        // character replaces takes its style first, so undo brings it back
        // by the rule.
        if (m_tags && ch.value >= U' ')
            setInsertionStyle(m_tags->contains(ch.value) ? StyleTable::kTagStyle
                                                         : StyleTable::kTextStyle);
        const QScopedValueRollback typing(m_typing, true);
        // Scintilla's own key handling takes no surrogate pair.
        if (ch.units == 2) {
            m_sci.replaceSelection(character.toUtf8().constData());
        } else {
            QKeyEvent single(event->type(), event->key(), event->modifiers(), character,
                             event->isAutoRepeat());
            QsciScintilla::keyPressEvent(&single);
        }
        m_notices.complete();
    }
    event->accept();
}

void RichTextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (FirstDroppedFile(event->mimeData()->urls()).isEmpty())
        QsciScintilla::dragEnterEvent(event);
    else
        event->acceptProposedAction();
}

void RichTextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (FirstDroppedFile(event->mimeData()->urls()).isEmpty())
        QsciScintilla::dragMoveEvent(event);
    else
        event->acceptProposedAction();
}

// Scintilla's drop and middle-button paste read the text as a C string, up to
// its first NUL: both go through our own insertion, as a paste does.
void RichTextBox::dropEvent(QDropEvent *event)
{
    // A file manager sends the files' names as plain text beside them.
    if (event->mimeData() && !FirstDroppedFile(event->mimeData()->urls()).isEmpty()) {
        event->acceptProposedAction();
        QDragLeaveEvent leave;
        QsciScintilla::dragLeaveEvent(&leave);
        emit filesDropped(event->mimeData()->urls());
        return;
    }
    if (isReadOnly() || !event->mimeData()
        || !(RichTextMime::hasText(event->mimeData()) || RichTextMime::hasRtf(event->mimeData()))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Scintilla starts its drags with the editor as the source.
    const bool movesSelection = event->source() == this && event->dropAction() == Qt::MoveAction;
    const bool dropped
        = m_paste.drop(event->mimeData(), event->position().toPoint(), movesSelection);
    // A moved selection whose drop holds no text has only been taken out.
    m_notices.complete();
    if (!dropped)
        return;
    // Scintilla's caret mark for the drag goes.
    QDragLeaveEvent leave;
    QsciScintilla::dragLeaveEvent(&leave);
}

void RichTextBox::mousePressEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection() || isReadOnly()) {
        QsciScintilla::mousePressEvent(event);
        return;
    }
    setFocus();
    m_paste.pasteSelectionAt(event->position().toPoint());
    event->accept();
}

// QScintilla hands an input method the caret's paragraph, from the empty
// line before it to the one after, which in a page without one is all of
// it, asked again on every key the input method composes, and the caret's
// place in it in bytes: the caret's line, cut around the caret, and its
// place in code units.
QVariant RichTextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // QScintilla answers with the font of the style after the caret.
    if (query == Qt::ImFont)
        ensureStyled(m_sci.currentPos(), m_sci.currentPos() + 1);
    if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition)
        return QsciScintilla::inputMethodQuery(query);
    const long caret = m_sci.currentPos();
    const long line = m_sci.lineFromPosition(caret);
    long start = std::max(m_sci.positionFromLine(line), caret - kSurroundingBytes);
    long end = std::min(m_sci.lineEndPosition(line), caret + kSurroundingBytes);
    while (start < caret && isContinuationByte(m_sci.charAt(start)))
        ++start;
    while (end > caret && isContinuationByte(m_sci.charAt(end)))
        --end;
    const auto *bytes = reinterpret_cast<const uchar *>(m_sci.rangePointer(start, end - start));
    if (query == Qt::ImCursorPosition)
        return int(PositionMap::codeUnitsOf(bytes, caret - start));
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), end - start);
}

void RichTextBox::applyFont()
{
    m_styles.setFont(m_font);
    m_strikethrough.setFontStruck(m_font.Strikethrough);
}

void RichTextBox::setLineEnding(DocumentCodec::LineEnding ending)
{
    switch (ending) {
    case DocumentCodec::LineEnding::CrLf:
        m_sci.setEolMode(SC_EOL_CRLF);
        break;
    case DocumentCodec::LineEnding::Lf:
        m_sci.setEolMode(SC_EOL_LF);
        break;
    case DocumentCodec::LineEnding::Cr:
        m_sci.setEolMode(SC_EOL_CR);
        break;
    }
}

QString RichTextBox::lineEnding() const
{
    switch (m_sci.eolMode()) {
    case SC_EOL_CRLF:
        return QStringLiteral("\r\n");
    case SC_EOL_CR:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}
