#include "RichTextBox.h"

#include "AppError.h"
#include "CodePoint.h"
#include "DroppedFile.h"
#include "KeyCodes.h"
#include "LineBreaks.h"
#include "RichTextMime.h"
#include "RuleStyles.h"
#include "TagSet.h"
#include "TwinPieces.h"
#include "Twips.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

namespace {

const QString kSource = QStringLiteral("RichTextBox");
constexpr int kStrikeIndicator = QsciScintillaBase::INDIC_CONTAINER;
// Struck-out runs of pasted rich text, apart from the editor font's own.
constexpr int kPastedStrikeIndicator = QsciScintillaBase::INDIC_CONTAINER + 1;
// Scintilla lays out a whole line at once and caches the measured widths
// only of pieces shorter than 30 bytes: a longer run of one style is shaped
// anew, in pieces of 100 bytes, on every change of its line, which freezes
// the window on a line of megabytes. Long runs of the text and tag styles
// therefore alternate, every few bytes or every character, with a twin style
// alike in every attribute, so that Scintilla sees short pieces it measures
// once.
constexpr int kTwinOffset = StyleTable::kTwinOffset;
constexpr long kPieceBytes = TwinPieces::kPieceBytes;
// Enough measured pieces for a long line of text that does not repeat.
constexpr long kPositionCacheEntries = 16384;
// QScintilla copies every insertion whole into a QString for its
// notifications: a large file goes in in slices, so that copy stays small.
constexpr qsizetype kLoadSlice = 4 << 20;
// What a page of markup and Japanese prose shows most: drawn once, while
// the program is idle, so that the first text the editor paints does not
// wait for the font's faces to load and these glyphs to be drawn.
const QString kSampleLines[] = {
    QStringLiteral("<!DOCTYPE html> <a href=\"#\">&amp;</a> 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    QStringLiteral("abcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;=?@[\\]^_`{|}~"),
    QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよら"
                   "りるれろわをんがぎぐげござじずぜぞだでどばびぶべぼぱぴぷぺぽゃゅょっ"),
    QStringLiteral("アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラ"
                   "リルレロワヲンガギグゲゴザジズゼゾダデドバビブベボパピプペポャュョッー"),
    QStringLiteral(
        "、。・「」『』（）！？：日本語の文字を表示する会社人年月時間大小中上下前後新東京本"),
};

bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && QChar::isPrint(Character::at(text, 0).value)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Enter and Tab insert what they type, as a character key does.
bool typesControlCharacter(const QKeyEvent *event)
{
    const int key = event->key();
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
            || key == Qt::Key_Backtab);
}

// How many bytes of word have their high bit set, where no other bit is:
// a multiplication sums them in the top byte, where a population count
// without the processor's own instruction is a call per word.
int highBitsIn(quint64 word)
{
    return int(((word >> 7) * 0x0101010101010101ULL) >> 56);
}

// UTF-16 code units of UTF-8 text: one per character, two for a
// character of four bytes.
long codeUnitsOf(const uchar *bytes, long length)
{
    // Eight bytes at a time: the high bit of each byte says whether it is a
    // continuation byte (10xxxxxx) or starts four (1111xxxx).
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    long units = 0;
    long i = 0;
    for (; i + 8 <= length; i += 8) {
        const quint64 w = qFromLittleEndian<quint64>(bytes + i);
        const quint64 continuation = w & ~(w << 1) & kHighBits;
        const quint64 fourBytes = w & (w << 1) & (w << 2) & (w << 3) & kHighBits;
        units += 8 - highBitsIn(continuation) + highBitsIn(fourBytes);
    }
    for (; i < length; ++i)
        units += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
    return units;
}

// Copies pasted text run by run with each line break (CR LF, a lone CR or
// a lone LF) as eol, each run taken on its own, as its text would read.
// Text that needs no change is not copied.
class LineBreakCopy
{
public:
    LineBreakCopy(const QByteArray &text, QByteArrayView eol)
        : m_text(text)
        , m_eol(eol)
        , m_from(text.constData())
        , m_end(m_from + text.size())
        , m_nextReturn(find(m_from, '\r'))
        , m_nextLineFeed(find(m_from, '\n'))
        , m_asIs(m_nextReturn == m_end && (m_nextLineFeed == m_end || eol == "\n"))
    {
        if (m_asIs)
            return;
        m_out = QByteArray(maxSize(), Qt::Uninitialized);
        m_next = m_out.data();
    }

    // What the copy may come to: a line break becomes at most eol.
    qsizetype maxSize() const
    {
        return m_asIs ? m_text.size() : m_text.size() * std::max<qsizetype>(m_eol.size(), 1);
    }

    // Copies the next run, of length bytes; returns how many it became.
    qsizetype copyRun(qsizetype length)
    {
        const char *const end = m_from + length;
        if (m_asIs) {
            m_from = end;
            return length;
        }
        char *const start = m_next;
        for (const char *lineBreak = std::min(m_nextReturn, m_nextLineFeed); lineBreak < end;
             lineBreak = std::min(m_nextReturn, m_nextLineFeed)) {
            m_next = std::copy(m_from, lineBreak, m_next);
            m_next = std::copy(m_eol.begin(), m_eol.end(), m_next);
            const bool crLf = *lineBreak == '\r' && lineBreak + 1 < end && lineBreak[1] == '\n';
            m_from = lineBreak + (crLf ? 2 : 1);
            if (m_nextReturn < m_from)
                m_nextReturn = find(m_from, '\r');
            if (m_nextLineFeed < m_from)
                m_nextLineFeed = find(m_from, '\n');
        }
        m_next = std::copy(m_from, end, m_next);
        m_from = end;
        return m_next - start;
    }

    QByteArray take()
    {
        if (m_asIs)
            return m_text;
        m_out.truncate(m_next - m_out.constData());
        return std::move(m_out);
    }

private:
    const char *find(const char *from, char c) const
    {
        const void *found = std::memchr(from, c, m_end - from);
        return found ? static_cast<const char *>(found) : m_end;
    }

    const QByteArray &m_text;
    const QByteArrayView m_eol;
    const char *m_from;
    const char *const m_end;
    const char *m_nextReturn;
    const char *m_nextLineFeed;
    const bool m_asIs;
    QByteArray m_out;
    char *m_next = nullptr;
};

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QsciScintilla(parent)
    , m_styles(*this)
{
    setUtf8(true);
    SendScintilla(SCI_SETLEXER, SCLEX_CONTAINER);
    SendScintilla(SCI_SETMARGINS, 0L);
    setWrapMode(WrapNone);
    setAutoIndent(false);
    setTabWidth(8);
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    SendScintilla(SCI_SETPOSITIONCACHE, kPositionCacheEntries);
    SendScintilla(SCI_INDICSETSTYLE, kStrikeIndicator, long(INDIC_STRIKE));
    SendScintilla(SCI_INDICSETSTYLE, kPastedStrikeIndicator, long(INDIC_STRIKE));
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
    // a key or End waits for.
    disconnect(this, SIGNAL(SCN_UPDATEUI(int)), this, SLOT(handleUpdateUI(int)));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichTextBox::onModified);
    // After the first paint, so that the window shows without waiting for it.
    connect(
        this, &QsciScintillaBase::SCN_PAINTED, this,
        [this] { QTimer::singleShot(0, this, &RichTextBox::drawSampleText); },
        Qt::SingleShotConnection);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int modificationType) {
        if (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))
            m_codeUnits = -1;
    });
}

QString RichTextBox::Text() const
{
    return textOfUtf8(utf8());
}

QByteArrayView RichTextBox::utf8() const
{
    // Scintilla closes its gap for the pointer: the text lies in one piece.
    const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return { bytes, qsizetype(SendScintilla(SCI_GETLENGTH)) };
}

int RichTextBox::TextLength() const
{
    if (m_lineIndex)
        return codeUnitPosition(SendScintilla(SCI_GETLENGTH));
    // A count over the text costs less than building the index for it.
    if (m_codeUnits < 0)
        m_codeUnits
            = codeUnitsOf(reinterpret_cast<const uchar *>(SendScintilla(SCI_GETCHARACTERPOINTER)),
                          SendScintilla(SCI_GETLENGTH));
    return int(m_codeUnits);
}

int RichTextBox::SelStart() const
{
    return codeUnitPosition(SendScintilla(SCI_GETSELECTIONSTART));
}

void RichTextBox::setSelStart(int start)
{
    SendScintilla(SCI_GOTOPOS, bytePosition(start));
}

void RichTextBox::setSelLength(int length)
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = bytePosition(codeUnitPosition(start) + std::max(length, 0), true);
    SendScintilla(SCI_SETSEL, start, end);
}

QString RichTextBox::SelText() const
{
    return selectedText();
}

void RichTextBox::setStyleColors(Color text, Color tag)
{
    m_styles.setColors(text, tag);
    SendScintilla(SCI_SETCARETFORE, long(text));
    SendScintilla(SCI_INDICSETFORE, kStrikeIndicator, long(text));
    SendScintilla(SCI_INDICSETFORE, kPastedStrikeIndicator, long(text));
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
    m_readClipboard = std::move(read);
}

void RichTextBox::setSelColor(Color color)
{
    setInsertionStyle(m_styles.styleFor(color));
}

void RichTextBox::setInsertionStyle(int style)
{
    m_insertionStyle = style;
    m_styles.keep(m_insertionStyle);
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (end > start)
        styleBytes(start, end - start, m_insertionStyle);
    m_styles.settle();
}

void RichTextBox::restyleByRule(int start, int end, const TagSet &tags, Color textColor,
                                Color tagColor)
{
    const long from = bytePosition(start);
    const long length = bytePosition(end, true) - from;
    if (length > 0)
        writeRuleStyles(from, length, tags, m_styles.styleFor(textColor),
                        m_styles.styleFor(tagColor));
    m_styles.settle();
}

void RichTextBox::writeRuleStyles(long start, long length, const TagSet &tags, int textStyle,
                                  int tagStyle)
{
    const RuleStyles rule(tags, char(textStyle), char(tagStyle));
    QByteArray styles(length, Qt::Uninitialized);
    rule.write(reinterpret_cast<const uchar *>(SendScintilla(SCI_GETRANGEPOINTER, start, length)),
               length, styles.data());
    applyStyles(start, std::move(styles));
}

void RichTextBox::applyStyles(long start, QByteArray styles)
{
    const long length = styles.size();
    TwinPieces::cut(
        reinterpret_cast<const uchar *>(SendScintilla(SCI_GETRANGEPOINTER, start, length)),
        styles.data(), length);
    SendScintilla(SCI_STARTSTYLING, start, 0xFFL);
    SendScintilla(SCI_SETSTYLINGEX, length, styles.constData());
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
    // The file's bytes are let go as soon as its text is made: a large
    // file must not be held three times over while Scintilla takes it.
    DocumentFile::Contents file = DocumentFile::read(path, kSource);
    {
        const QScopedValueRollback loading(m_loading, true);
        SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
        SendScintilla(SCI_CLEARALL);
        // Kept up to date while the text goes in, the index would cost more
        // than the insertion itself; the first position that needs it builds it.
        if (std::exchange(m_lineIndex, false))
            SendScintilla(SCI_RELEASELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
        // On the empty document: once the text is in, the caret's place
        // would lay out the whole first line, which may be all of it.
        SendScintilla(SCI_GOTOPOS, 0L);
        // Unheard: QScintilla would copy each slice to UTF-16 and count the
        // characters before it for accessibility; we emit Change once, below.
        const long events = SendScintilla(SCI_GETMODEVENTMASK);
        SendScintilla(SCI_SETMODEVENTMASK, 0L);
        appendInSlices(file.utf8);
        SendScintilla(SCI_SETMODEVENTMASK, events);
        m_codeUnits = -1;
        file.utf8 = {};
        SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        m_keptFormats.clear();
        SendScintilla(SCI_SETSAVEPOINT);
    }
    setLineEnding(file.format.lineEnding);
    emit Change();
    return file.format;
}

void RichTextBox::appendInSlices(QByteArrayView utf8)
{
    // Two bytes more than the text: Scintilla grows its buffer (a copy of
    // all of it) whenever its gap is no longer than what goes in, here at
    // the last slice and at the first SCI_GETCHARACTERPOINTER, which asks
    // room for one.
    SendScintilla(SCI_ALLOCATE, long(utf8.size() + 2));
    while (!utf8.isEmpty()) {
        qsizetype length = std::min(utf8.size(), kLoadSlice);
        // Never between the bytes of one character.
        while (length < utf8.size() && (uchar(utf8[length]) & 0xC0) == 0x80)
            ++length;
        SendScintilla(SCI_APPENDTEXT, length, utf8.constData());
        utf8 = utf8.sliced(length);
    }
}

void RichTextBox::SaveFile(const NativePath &path, DocumentCodec::Encoding encoding)
{
    // Encoded from the editor's own bytes: a copy of a large text as UTF-16
    // took as long as the write.
    DocumentFile::write(path, utf8(), encoding, kSource);
    SendScintilla(SCI_SETSAVEPOINT);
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
    readClipboard(QClipboard::Clipboard, RichTextMime::Need::TextAndRtf,
                  [this](const QMimeData *clipboard) {
                      insertFromMime(clipboard);
                      ensureCursorVisible();
                  });
}

void RichTextBox::readClipboard(QClipboard::Mode mode, RichTextMime::Need need,
                                const std::function<void(const QMimeData *)> &use) const
{
    if (m_readClipboard)
        m_readClipboard(mode, need, use);
    else
        use(QGuiApplication::clipboard()->mimeData(mode));
}

// Foreign rich text keeps its formats; our own conversion, a rich text that
// is only the plain text colored by the rule, or one that yields no text,
// gives way to the plain text.
void RichTextBox::insertFromMime(const QMimeData *mime)
{
    const QString text = RichTextMime::text(mime);
    if (RichTextMime::hasRtf(mime) && !RichTextMime::isLazyConversion(mime)) {
        const QByteArray rtf = RichTextMime::rtf(mime);
        const bool ruleColored
            = RichTextMime::hasText(mime) && m_isRuleColoredRtf && m_isRuleColoredRtf(text, rtf);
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

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(windowsKeyCode(event), shiftState(event->modifiers()));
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
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    const bool selected = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
    const bool editable = !isReadOnly();
    QMenu menu(this);
    const auto add = [&](const QString &label, QKeySequence::StandardKey key, bool enabled,
                         const std::function<void()> &command) {
        QAction *action = menu.addAction(label, this, command);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(u"元に戻す(&U)"_qs, QKeySequence::Undo, editable && isUndoAvailable(), [this] { undo(); });
    add(u"やり直し(&R)"_qs, QKeySequence::Redo, editable && isRedoAvailable(), [this] { redo(); });
    menu.addSeparator();
    add(u"切り取り(&T)"_qs, QKeySequence::Cut, editable && selected, [this] { cut(); });
    add(u"コピー(&C)"_qs, QKeySequence::Copy, selected, [this] { copy(); });
    // Off while the clipboard's owner does not say what it holds.
    bool pastable = false;
    readClipboard(
        QClipboard::Clipboard, RichTextMime::Need::Formats, [&](const QMimeData *clipboard) {
            pastable = RichTextMime::hasText(clipboard) || RichTextMime::hasRtf(clipboard);
        });
    add(u"貼り付け(&P)"_qs, QKeySequence::Paste, editable && pastable, [this] { paste(); });
    add(u"削除(&D)"_qs, QKeySequence::Delete, editable && selected,
        [this] { removeSelectedText(); });
    menu.addSeparator();
    add(u"すべて選択(&A)"_qs, QKeySequence::SelectAll, SendScintilla(SCI_GETLENGTH) > 0,
        [this] { selectAll(); });
    menu.exec(event->globalPos());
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
    }
    if (commits)
        emit Change();
}

void RichTextBox::onModified(int position, int modificationType, const char *text, int length)
{
    const bool restoring = modificationType & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO);
    if (modificationType & SC_MOD_BEFOREDELETE) {
        if (!restoring && !m_loading)
            keepFormatsOf(position, length);
        return;
    }
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    if (modificationType & SC_MOD_INSERTTEXT) {
        applyStrikethrough(position, length);
        if (restoring)
            restoreStyles(position, length, text, modificationType & SC_PERFORMED_UNDO);
        else if (m_typing)
            styleBytes(position, length, typedStyle(position, m_insertionStyle));
        else if (!m_loading && !m_pastingRichText)
            styleByRule(position, length);
    }
    if (!m_loading && !m_inInputMethod)
        emit Change();
}

// Scintilla gives text put back by undo or redo no style: formats kept for
// exactly that text at that place come back, the rest takes the rule.
void RichTextBox::keepFormatsOf(long position, long length)
{
    if (!m_styles.hasAllocated())
        return;
    const QByteArray styles = m_styles.stylesOf(position, length);
    KeptFormats kept { true, position, length, 0, {}, {} };
    constexpr qint32 kUnseen = -2;
    std::array<qint32, 256> keyOfStyle;
    keyOfStyle.fill(kUnseen);
    for (qsizetype i = 0; i < length;) {
        qsizetype next = i + 1;
        while (next < length && styles[next] == styles[i])
            ++next;
        qint32 &key = keyOfStyle[uchar(styles[i])];
        if (key == kUnseen) {
            const auto found = m_styles.keyOf(uchar(styles[i]));
            key = found ? qint32(kept.keys.size()) : KeptFormats::kNoKey;
            if (found)
                kept.keys.append(*found);
        }
        kept.append(long(next - i), key);
        i = next;
    }
    if (!kept.hasFormats())
        return;
    const auto *bytes
        = reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER, position, length));
    kept.hash = qHash(QByteArrayView(bytes, length));
    m_keptFormats.append(std::move(kept));
}

// A length beyond what a run holds goes on over further runs.
void RichTextBox::KeptFormats::append(long bytes, qint32 key)
{
    constexpr long kMaxRun = std::numeric_limits<qint32>::max();
    while (bytes > 0) {
        if (runs.isEmpty() || runs.last().key != key || runs.last().length == kMaxRun)
            runs.append({ 0, key });
        const long added = std::min(bytes, kMaxRun - runs.last().length);
        runs.last().length += qint32(added);
        bytes -= added;
    }
}

bool RichTextBox::KeptFormats::hasFormats() const
{
    return std::any_of(runs.cbegin(), runs.cend(),
                       [](const Run &run) { return run.key != kNoKey; });
}

void RichTextBox::restoreStyles(long position, long length, const char *text, bool byUndo)
{
    styleByRule(position, length);
    if (!text)
        return;
    const size_t hash = qHash(QByteArrayView(text, length));
    for (auto kept = m_keptFormats.crbegin(); kept != m_keptFormats.crend(); ++kept) {
        if (kept->byUndo == byUndo && kept->position == position && kept->length == length
            && kept->hash == hash) {
            QList<int> styles;
            for (const StyleTable::Key &key : kept->keys)
                styles.append(m_styles.styleFor(key));
            long offset = position;
            for (const KeptFormats::Run &run : kept->runs) {
                if (run.key != KeptFormats::kNoKey)
                    styleBytes(offset, run.length, styles[run.key]);
                offset += run.length;
            }
            m_styles.settle();
            return;
        }
    }
}

void RichTextBox::styleByRule(long start, long length)
{
    if (!m_tags)
        styleBytes(start, length, StyleTable::kTextStyle);
    else if (length > 0)
        writeRuleStyles(start, length, *m_tags, StyleTable::kTextStyle, StyleTable::kTagStyle);
}

// A typed character extends the text or tag piece before it, or, in a long
// run, starts the next piece once that one is long enough or ends a word, or
// when it and the character before are both drawn alone, as applyStyles
// would have cut the run.
int RichTextBox::typedStyle(long position, int style) const
{
    if (style >= kTwinOffset || position <= 0)
        return style;
    const auto styleAt = [this](long at) {
        return int(SendScintilla(SCI_GETSTYLEAT, at) & 0xFF);
    };
    const int before = styleAt(position - 1);
    if (StyleTable::baseOf(before) != style)
        return style;
    // A run of no more than a piece, this style and its twin together, is
    // not cut.
    long run = position - 1;
    while (run > 0 && position - run <= kPieceBytes
           && StyleTable::baseOf(styleAt(run - 1)) == style)
        --run;
    if (position - run <= kPieceBytes)
        return before;
    long piece = position - 1;
    while (piece > 0 && position - piece < kPieceBytes && styleAt(piece - 1) == before)
        --piece;
    // With the characters either side of position, to tell whether both are
    // drawn alone.
    const long from = std::max(0L, std::min(piece, position - 3));
    const long to = std::min(position + 3, long(SendScintilla(SCI_GETLENGTH)));
    const auto *bytes
        = reinterpret_cast<const uchar *>(SendScintilla(SCI_GETRANGEPOINTER, from, to - from));
    const bool pieceDone = position - piece >= kPieceBytes
        || TwinPieces::endsPiece(bytes, position - from, piece - from, to - from);
    if (!pieceDone)
        return before;
    return before == style ? style + kTwinOffset : style;
}

// By length, not as a C string: a NUL in the text stays, with what follows it.
void RichTextBox::insertPlainText(const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray utf8 = withLineEnding(text).toUtf8();
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_REPLACESEL, 0UL, "");
    addText(utf8);
    SendScintilla(SCI_ENDUNDOACTION);
}

// The text goes in as one edit and one undo step, then gets its styles in
// one hand-over; each format is looked up once, not once per run.
void RichTextBox::insertRichText(const RtfText &pasted)
{
    QList<char> styleOfFormat;
    QList<qint32> keyOfFormat;
    KeptFormats kept { false, 0, 0, 0, {}, {} };
    for (const RtfCharFormat &format : pasted.formats) {
        const int style = m_styles.styleFor(format);
        styleOfFormat.append(char(style));
        const auto key = m_styles.keyOf(style);
        keyOfFormat.append(key ? qint32(kept.keys.size()) : KeptFormats::kNoKey);
        if (key)
            kept.keys.append(*key);
    }
    const QByteArray eol = lineEnding().toUtf8();
    LineBreakCopy copy(pasted.utf8, eol);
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

    SendScintilla(SCI_BEGINUNDOACTION);
    {
        const QScopedValueRollback pasting(m_pastingRichText, true);
        SendScintilla(SCI_REPLACESEL, 0UL, "");
        const long start = SendScintilla(SCI_GETCURRENTPOS);
        addText(utf8);
        applyStyles(start, std::move(styles));
        SendScintilla(SCI_SETINDICATORCURRENT, kPastedStrikeIndicator);
        for (const auto &[from, length] : std::as_const(struck))
            SendScintilla(SCI_INDICATORFILLRANGE, start + from, length);
        if (kept.hasFormats()) {
            kept.position = start;
            kept.length = long(utf8.size());
            kept.hash = qHash(QByteArrayView(utf8));
            m_keptFormats.append(std::move(kept));
        }
    }
    SendScintilla(SCI_ENDUNDOACTION);
    m_styles.settle();
}

// Inserts text at the caret unheard: for its notification QScintilla would
// copy the whole of it, megabytes perhaps, while the rule styles it. What
// the notification brings follows once the text is in.
void RichTextBox::addText(QByteArrayView utf8)
{
    const long position = SendScintilla(SCI_GETCURRENTPOS);
    const long events = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_ADDTEXT, utf8.size(), utf8.constData());
    SendScintilla(SCI_SETMODEVENTMASK, events);
    m_codeUnits = -1;
    onModified(int(position), SC_MOD_INSERTTEXT, utf8.constData(), int(utf8.size()));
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
            SendScintilla(SCI_REPLACESEL, 0UL, character.toUtf8().constData());
            continue;
        }
        QKeyEvent single(event->type(), event->key(), event->modifiers(), character,
                         event->isAutoRepeat());
        QsciScintilla::keyPressEvent(&single);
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
    const QPoint at = event->position().toPoint();
    long position = SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y());
    SendScintilla(SCI_BEGINUNDOACTION);
    // Scintilla starts its drags with the editor as the source.
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        const long start = SendScintilla(SCI_GETSELECTIONSTART);
        const long end = SendScintilla(SCI_GETSELECTIONEND);
        if (position >= start && position <= end) {
            SendScintilla(SCI_ENDUNDOACTION);
            return;
        }
        SendScintilla(SCI_REPLACESEL, 0UL, "");
        if (position > end)
            position -= end - start;
    }
    SendScintilla(SCI_GOTOPOS, position);
    insertFromMime(event->mimeData());
    SendScintilla(SCI_SETSEL, position, SendScintilla(SCI_GETCURRENTPOS));
    SendScintilla(SCI_ENDUNDOACTION);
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
    const QPoint at = event->position().toPoint();
    SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y()));
    readClipboard(QClipboard::Selection, RichTextMime::Need::TextAndRtf,
                  [this](const QMimeData *selection) { insertFromMime(selection); });
    event->accept();
}

void RichTextBox::ensureLineIndex() const
{
    if (!std::exchange(m_lineIndex, true))
        SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
}

long RichTextBox::bytePosition(int position, bool takeInPair) const
{
    if (position <= 0)
        return 0;
    if (!m_lineIndex && position >= TextLength())
        return SendScintilla(SCI_GETLENGTH);
    ensureLineIndex();
    const long line
        = SendScintilla(SCI_LINEFROMINDEXPOSITION, position, long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long offset = position
        - SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    if (offset == 0)
        return lineStart;
    // Scintilla answers 0 for a position it cannot reach: beyond the end, or
    // inside a surrogate pair.
    const long byte = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineStart, offset);
    if (byte > lineStart)
        return byte;
    if (position >= TextLength())
        return SendScintilla(SCI_GETLENGTH);
    // Inside a surrogate pair: the unit before is the start of the pair.
    const long pairStart = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineStart, offset - 1);
    return takeInPair ? SendScintilla(SCI_POSITIONAFTER, pairStart) : pairStart;
}

int RichTextBox::codeUnitPosition(long bytePosition) const
{
    if (bytePosition <= 0)
        return 0;
    if (!m_lineIndex && bytePosition >= SendScintilla(SCI_GETLENGTH))
        return TextLength();
    ensureLineIndex();
    const long line = SendScintilla(SCI_LINEFROMPOSITION, bytePosition);
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16))
               + SendScintilla(SCI_COUNTCODEUNITS, lineStart, bytePosition));
}

void RichTextBox::styleBytes(long start, long length, int style)
{
    if (length > kPieceBytes && style < kTwinOffset) {
        applyStyles(start, QByteArray(length, char(style)));
        return;
    }
    SendScintilla(SCI_STARTSTYLING, start, 0xFFL);
    SendScintilla(SCI_SETSTYLING, length, long(style));
}

void RichTextBox::applyFont()
{
    m_styles.setFont(m_font);
    SendScintilla(SCI_SETINDICATORCURRENT, kStrikeIndicator);
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(m_font.Strikethrough ? SCI_INDICATORFILLRANGE : SCI_INDICATORCLEARRANGE, 0L,
                  length);
}

void RichTextBox::drawSampleText() const
{
    QFont font(m_font.Name);
    if (m_font.Size > 0)
        font.setPointSizeF(m_font.Size);
    font.setBold(m_font.Bold);
    font.setItalic(m_font.Italic);
    const QFontMetrics metrics(font);
    int width = 1;
    for (const QString &line : kSampleLines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Glyphs that would fall outside the image are not drawn at all.
    QImage image(width, metrics.height() * int(std::size(kSampleLines)),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    int baseline = metrics.ascent();
    for (const QString &line : kSampleLines) {
        painter.drawText(0, baseline, line);
        baseline += metrics.height();
    }
}

void RichTextBox::applyStrikethrough(long start, long length)
{
    if (!m_font.Strikethrough)
        return;
    SendScintilla(SCI_SETINDICATORCURRENT, kStrikeIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, start, length);
}

void RichTextBox::setLineEnding(DocumentCodec::LineEnding ending)
{
    switch (ending) {
    case DocumentCodec::LineEnding::CrLf:
        SendScintilla(SCI_SETEOLMODE, long(SC_EOL_CRLF));
        break;
    case DocumentCodec::LineEnding::Lf:
        SendScintilla(SCI_SETEOLMODE, long(SC_EOL_LF));
        break;
    case DocumentCodec::LineEnding::Cr:
        SendScintilla(SCI_SETEOLMODE, long(SC_EOL_CR));
        break;
    }
}

// Every line break of inserted text as the document's own.
QString RichTextBox::withLineEnding(QString text) const
{
    return withLineBreaks(std::move(text), lineEnding());
}

QString RichTextBox::lineEnding() const
{
    switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF:
        return QStringLiteral("\r\n");
    case SC_EOL_CR:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}
