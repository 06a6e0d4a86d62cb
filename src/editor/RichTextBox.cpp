#include "RichTextBox.h"

#include "AppError.h"
#include "CodePoint.h"
#include "Cp932.h"
#include "KeyCodes.h"
#include "LineBreaks.h"
#include "MetaCharset.h"
#include "RichTextMime.h"
#include "Twips.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <algorithm>
#include <iterator>

namespace {

const QString kSource = QStringLiteral("RichTextBox");
constexpr int kStrikeIndicator = QsciScintillaBase::INDIC_CONTAINER;
// Struck-out runs of pasted rich text, apart from the editor font's own.
constexpr int kPastedStrikeIndicator = QsciScintillaBase::INDIC_CONTAINER + 1;
// Scintilla lays out a whole line at once and caches the measured widths
// only of pieces shorter than 30 bytes: a longer run of one style is shaped
// anew, in pieces of 100 bytes, on every change of its line, which freezes
// the window on a line of megabytes. Long runs of the text and tag styles
// therefore alternate, every few bytes, with a twin style alike in every
// attribute, so that Scintilla sees short pieces it measures once.
constexpr int kTwinOffset = 2;
constexpr int kFirstFreeStyle = 4;
constexpr long kPieceBytes = 24;
// Enough measured pieces for a long line of text that does not repeat.
constexpr long kPositionCacheEntries = 16384;
// QScintilla copies every insertion whole into a QString for its
// notifications: a large file goes in in slices, so that copy stays small.
constexpr qsizetype kLoadSlice = 4 << 20;

bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && text[0].isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// A character's code page 932 code; a character it cannot hold gives its
// Unicode value instead.
int keyAsciiOf(char32_t ch)
{
    return Cp932::byteCount(ch) ? Cp932::code(ch) : int(ch);
}

// UTF-16 code units of UTF-8 text: one per character, two for a
// character of four bytes.
long codeUnitsOf(const uchar *bytes, long length)
{
    long units = 0;
    for (long i = 0; i < length; ++i)
        units += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
    return units;
}

// Where the piece of a long run that starts at piece ends: after a space or
// an ideographic comma or full stop, so that repeated words and sentences
// make the same pieces wherever they stand and are measured once; at the
// latest after kPieceBytes and the rest of the character there.
long pieceEndOf(const uchar *bytes, long piece, long runEnd)
{
    const long limit = std::min(piece + kPieceBytes, runEnd);
    long end = piece + 1;
    while (end < limit) {
        const uchar byte = bytes[end - 1];
        if (byte == ' '
            || (end - 3 >= piece && (byte == 0x81 || byte == 0x82) && bytes[end - 2] == 0x80
                && bytes[end - 3] == 0xE3))
            return end;
        ++end;
    }
    while (end < runEnd && (bytes[end] & 0xC0) == 0x80)
        ++end;
    return end;
}

} // namespace

RichTextBox::RichTextBox(QWidget *parent)
    : QsciScintilla(parent)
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
    applyLineEnding(DocumentCodec::platformLineEnding());

    m_font.Name = QWidget::font().family();
    m_font.Size = QWidget::font().pointSizeF();
    applyFont();
    setBackColor(m_backColor);
    setStyleColors(m_textColor, m_tagColor);

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichTextBox::onModified);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int modificationType) {
        if (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))
            m_codeUnits = -1;
    });
}

QString RichTextBox::Text() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const auto *bytes = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QString::fromUtf8(bytes, length);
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
    m_textColor = text;
    m_tagColor = tag;
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, long(text));
    SendScintilla(SCI_STYLESETFORE, 0UL, long(text));
    SendScintilla(SCI_STYLESETFORE, 1UL, long(tag));
    SendScintilla(SCI_SETCARETFORE, long(text));
    SendScintilla(SCI_INDICSETFORE, kStrikeIndicator, long(text));
    SendScintilla(SCI_INDICSETFORE, kPastedStrikeIndicator, long(text));
    SendScintilla(SCI_STYLESETFORE, kTwinOffset, long(text));
    SendScintilla(SCI_STYLESETFORE, 1 + kTwinOffset, long(tag));
}

void RichTextBox::setSelColor(Color color)
{
    m_insertionStyle = styleFor(color);
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (end > start)
        styleBytes(start, end - start, m_insertionStyle);
}

RichTextBox::StyledRange RichTextBox::styledRange(int start, int end) const
{
    StyledRange range;
    range.start = bytePosition(start);
    range.length = bytePosition(end, true) - range.start;
    if (range.length > 0)
        range.bytes = reinterpret_cast<const uchar *>(
            SendScintilla(SCI_GETRANGEPOINTER, range.start, range.length));
    return range;
}

void RichTextBox::applyStyles(long start, QByteArray styles)
{
    char *out = styles.data();
    const long length = styles.size();
    const uchar *bytes = nullptr;
    for (long run = 0; run < length;) {
        const char style = out[run];
        long runEnd = run + 1;
        while (runEnd < length && out[runEnd] == style)
            ++runEnd;
        if (runEnd - run > kPieceBytes && uchar(style) < kTwinOffset) {
            if (!bytes)
                bytes = reinterpret_cast<const uchar *>(
                    SendScintilla(SCI_GETRANGEPOINTER, start, length));
            bool twin = false;
            for (long piece = run; piece < runEnd; twin = !twin) {
                const long pieceEnd = pieceEndOf(bytes, piece, runEnd);
                if (twin)
                    std::memset(out + piece, style + kTwinOffset, pieceEnd - piece);
                piece = pieceEnd;
            }
        }
        run = runEnd;
    }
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
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, long(color));
    SendScintilla(SCI_STYLESETBACK, 0UL, long(color));
    SendScintilla(SCI_STYLESETBACK, 1UL, long(color));
    SendScintilla(SCI_STYLESETBACK, kTwinOffset, long(color));
    SendScintilla(SCI_STYLESETBACK, 1 + kTwinOffset, long(color));
    for (const int style : std::as_const(m_allocatedStyles))
        SendScintilla(SCI_STYLESETBACK, style, long(color));
}

void RichTextBox::LoadFile(const QString &path)
{
    DocumentCodec::Encoding encoding;
    std::optional<DocumentCodec::LineEnding> ending;
    // Each form of the text is let go as soon as the next is made: a large
    // file must not be held three times over while Scintilla takes it.
    QByteArray utf8 = [&] {
        QString text = [&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw AppError::fromFile(file, path, AppError::FileAccess::Read, kSource);
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw AppError::fromFile(file, path, AppError::FileAccess::Read, kSource);
            encoding = DocumentCodec::detect(bytes);
            return DocumentCodec::decode(bytes, encoding, kSource);
        }();
        ending = DocumentCodec::firstLineEnding(text);
        return text.toUtf8();
    }();
    {
        const QScopedValueRollback loading(m_loading, true);
        SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
        SendScintilla(SCI_CLEARALL);
        // Kept up to date while the text goes in, the index would cost more
        // than the insertion itself; the first position that needs it builds it.
        if (std::exchange(m_lineIndex, false))
            SendScintilla(SCI_RELEASELINECHARACTERINDEX, long(SC_LINECHARACTERINDEX_UTF16));
        appendInSlices(utf8);
        utf8 = {};
        SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
        SendScintilla(SCI_EMPTYUNDOBUFFER);
        SendScintilla(SCI_SETSAVEPOINT);
        SendScintilla(SCI_GOTOPOS, 0L);
    }
    m_encoding = encoding;
    applyLineEnding(ending.value_or(DocumentCodec::platformLineEnding()));
    emit Change();
}

void RichTextBox::appendInSlices(QByteArrayView utf8)
{
    // One byte more than the text: room for exactly the text makes
    // Scintilla grow its buffers to twice the size.
    SendScintilla(SCI_ALLOCATE, long(utf8.size() + 1));
    while (!utf8.isEmpty()) {
        qsizetype length = std::min(utf8.size(), kLoadSlice);
        // Never between the bytes of one character.
        while (length < utf8.size() && (uchar(utf8[length]) & 0xC0) == 0x80)
            ++length;
        SendScintilla(SCI_APPENDTEXT, length, utf8.constData());
        utf8 = utf8.sliced(length);
    }
}

void RichTextBox::SaveFile(const QString &path)
{
    const QString text = Text();
    const DocumentCodec::Encoding encoding = encodingFor(text);
    writeFile(path, text, encoding);
    m_encoding = encoding;
    SendScintilla(SCI_SETSAVEPOINT);
}

void RichTextBox::ReloadThrough(const QString &scratchPath)
{
    const std::optional<DocumentCodec::Encoding> encoding = m_encoding;
    const long eolMode = SendScintilla(SCI_GETEOLMODE);
    // UTF-8 with its mark holds every character and is read back as such.
    writeFile(scratchPath, Text(), DocumentCodec::Encoding::Utf8Bom);
    LoadFile(scratchPath);
    m_encoding = encoding;
    SendScintilla(SCI_SETEOLMODE, eolMode);
}

DocumentCodec::Encoding RichTextBox::encoding() const
{
    return encodingFor(Text());
}

DocumentCodec::Encoding RichTextBox::encodingFor(QStringView text) const
{
    if (m_encoding)
        return *m_encoding;
    return MetaCharset(text).value_or(DocumentCodec::Encoding::Cp932);
}

void RichTextBox::writeFile(const QString &path, QStringView text,
                            DocumentCodec::Encoding encoding) const
{
    const QByteArray bytes = DocumentCodec::encode(text, encoding, kSource);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError::fromFile(file, path, AppError::FileAccess::Write, kSource);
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
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (RichTextMime::hasRtf(mime))
        insertRuns(RtfReader::read(RichTextMime::rtf(mime)));
    else
        insertPlainText(RichTextMime::text(mime));
    ensureCursorVisible();
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(windowsKeyCode(event), shiftState(event->modifiers()));
    if (typesText(event)) {
        typeCharacters(event);
        return;
    }
    if (const int code = controlCharacterCode(event))
        emit KeyPress(code);
    if (event->matches(QKeySequence::Paste)) {
        paste();
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void RichTextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    if (commits || !event->preeditString().isEmpty())
        emit KeyDown(kImeProcessKey, 0);
    {
        // The preedit text goes in and out of the document while the input
        // method composes; only the commit changes the content.
        const QScopedValueRollback composing(m_inInputMethod, true);
        QsciScintilla::inputMethodEvent(event);
    }
    if (commits)
        emit Change();
}

void RichTextBox::ByteRange::insert(long position, long length)
{
    if (start < 0) {
        start = position;
        end = position + length;
        return;
    }
    if (position <= start)
        start += length;
    if (position < end)
        end += length;
    start = std::min(start, position);
    end = std::max(end, position + length);
}

void RichTextBox::ByteRange::remove(long position, long length)
{
    const auto shift = [&](long &at) {
        if (at >= position + length)
            at -= length;
        else if (at > position)
            at = position;
    };
    shift(start);
    shift(end);
}

void RichTextBox::onModified(int position, int modificationType, const char *, int length)
{
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const bool restoring = modificationType & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO);
    if (modificationType & SC_MOD_INSERTTEXT) {
        applyStrikethrough(position, length);
        if (restoring)
            m_restored.insert(position, length);
        else if (!m_loading && !m_pastingRichText && m_insertionStyle != 0)
            styleBytes(position, length, m_insertionStyle);
    } else if (restoring) {
        m_restored.remove(position, length);
    }
    if (restoring && (modificationType & SC_LASTSTEPINUNDOREDO)) {
        const ByteRange restored = std::exchange(m_restored, {});
        if (restored.start >= 0 && restored.end > restored.start)
            emit textRestored(codeUnitPosition(restored.start), codeUnitPosition(restored.end));
    }
    if (!m_loading && !m_inInputMethod)
        emit Change();
}

void RichTextBox::insertPlainText(const QString &text)
{
    if (text.isEmpty())
        return;
    SendScintilla(SCI_REPLACESEL, 0UL, withLineEnding(text).toUtf8().constData());
}

// All runs go in as one edit and one undo step, then get their styles in one
// hand-over.
void RichTextBox::insertRuns(const QList<RtfRun> &runs)
{
    QByteArray utf8;
    QByteArray styles;
    QList<std::pair<long, long>> struck;
    for (const RtfRun &run : runs) {
        const QByteArray bytes = withLineEnding(run.text).toUtf8();
        if (run.format.strike)
            struck.append({ utf8.size(), bytes.size() });
        utf8 += bytes;
        styles += QByteArray(bytes.size(), char(styleFor(run.format)));
    }
    if (utf8.isEmpty())
        return;

    SendScintilla(SCI_BEGINUNDOACTION);
    {
        const QScopedValueRollback pasting(m_pastingRichText, true);
        SendScintilla(SCI_REPLACESEL, 0UL, "");
        const long start = SendScintilla(SCI_GETCURRENTPOS);
        SendScintilla(SCI_ADDTEXT, utf8.size(), utf8.constData());
        applyStyles(start, std::move(styles));
        SendScintilla(SCI_SETINDICATORCURRENT, kPastedStrikeIndicator);
        for (const auto &[offset, length] : std::as_const(struck))
            SendScintilla(SCI_INDICATORFILLRANGE, start + offset, length);
    }
    SendScintilla(SCI_ENDUNDOACTION);
}

void RichTextBox::typeCharacters(QKeyEvent *event)
{
    const QString text = event->text();
    for (qsizetype i = 0; i < text.size();) {
        const Character ch = Character::at(text, i);
        const QString character = text.mid(i, ch.units);
        i += ch.units;
        emit KeyPress(keyAsciiOf(ch.value));
        QKeyEvent single(event->type(), event->key(), event->modifiers(), character,
                         event->isAutoRepeat());
        QsciScintilla::keyPressEvent(&single);
    }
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
    SendScintilla(SCI_STARTSTYLING, start, 0xFFL);
    SendScintilla(SCI_SETSTYLING, length, long(style));
}

int RichTextBox::styleFor(Color color)
{
    if (color == m_textColor)
        return 0;
    if (color == m_tagColor)
        return 1;
    return allocateStyle({ color, std::nullopt });
}

int RichTextBox::styleFor(const RtfCharFormat &format)
{
    // The color is the style's; strike-through is an indicator.
    RtfCharFormat font = format;
    font.color.reset();
    font.strike = false;
    return allocateStyle({ format.color.value_or(m_textColor), font });
}

int RichTextBox::allocateStyle(const StyleKey &key)
{
    if (const auto found = m_allocatedStyles.constFind(key); found != m_allocatedStyles.cend())
        return *found;
    // Styles 32 to 39 are Scintilla's own (default, line numbers, ...).
    int style = kFirstFreeStyle + int(m_allocatedStyles.size());
    if (style >= STYLE_DEFAULT)
        style += STYLE_LASTPREDEFINED - STYLE_DEFAULT + 1;
    if (style > STYLE_MAX)
        return 0;
    m_allocatedStyles.insert(key, style);
    SendScintilla(SCI_STYLESETFORE, style, long(key.color));
    SendScintilla(SCI_STYLESETBACK, style, long(m_backColor));
    applyKeyFont(key, style);
    return style;
}

void RichTextBox::applyFont()
{
    applyFontTo(STYLE_DEFAULT);
    applyFontTo(0);
    applyFontTo(1);
    applyFontTo(kTwinOffset);
    applyFontTo(1 + kTwinOffset);
    for (auto it = m_allocatedStyles.cbegin(); it != m_allocatedStyles.cend(); ++it)
        applyKeyFont(it.key(), it.value());
    SendScintilla(SCI_SETINDICATORCURRENT, kStrikeIndicator);
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(m_font.Strikethrough ? SCI_INDICATORFILLRANGE : SCI_INDICATORCLEARRANGE, 0L,
                  length);
}

void RichTextBox::applyFontTo(int style)
{
    SendScintilla(SCI_STYLESETFONT, style, m_font.Name.toUtf8().constData());
    if (m_font.Size > 0)
        SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style,
                      long(qRound(m_font.Size * int(SC_FONT_SIZE_MULTIPLIER))));
    SendScintilla(SCI_STYLESETBOLD, style, long(m_font.Bold));
    SendScintilla(SCI_STYLESETITALIC, style, long(m_font.Italic));
    SendScintilla(SCI_STYLESETUNDERLINE, style, long(m_font.Underline));
}

void RichTextBox::applyKeyFont(const StyleKey &key, int style)
{
    if (!key.pasted) {
        applyFontTo(style);
        return;
    }
    const RtfCharFormat &format = *key.pasted;
    const QString name = format.fontName.isEmpty() ? m_font.Name : format.fontName;
    SendScintilla(SCI_STYLESETFONT, style, name.toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style,
                  long(format.halfPoints * int(SC_FONT_SIZE_MULTIPLIER) / 2));
    SendScintilla(SCI_STYLESETBOLD, style, long(format.bold));
    SendScintilla(SCI_STYLESETITALIC, style, long(format.italic));
    SendScintilla(SCI_STYLESETUNDERLINE, style, long(format.underline));
}

void RichTextBox::applyStrikethrough(long start, long length)
{
    if (!m_font.Strikethrough)
        return;
    SendScintilla(SCI_SETINDICATORCURRENT, kStrikeIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, start, length);
}

void RichTextBox::applyLineEnding(DocumentCodec::LineEnding ending)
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
