#include "RtfReader.h"

#include "CodePoint.h"
#include "Cp1252.h"
#include "Cp932.h"
#include "RtfKeywords.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <utility>

namespace {

// Beyond this depth groups are only counted: their formatting then stays
// with the deepest kept group, which only malformed documents notice.
constexpr qsizetype kMaxDepth = 1000;
constexpr qsizetype kMaxKeywordLength = 32;
constexpr qint64 kMaxParameter = 1'000'000'000;
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxUnicodeSkip = 255;
constexpr int kDefaultCodePage = 1252;
// Code page 0 stands for "the document's", resolved when text is decoded.
constexpr int kDocumentCodePage = 0;
constexpr char16_t kReplacement = 0xFFFD;
// What ICU's converters write for a byte sequence they cannot decode.
constexpr char16_t kIcuSubstitute = 0x1A;

enum class Destination : quint8 { Text, Skip, FontTable, ColorTable };

using Action = RtfKeywords::Action;
using Keyword = RtfKeywords::Keyword;

bool isLetter(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(uchar c)
{
    return c >= '0' && c <= '9';
}

int hexValue(uchar c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Control bytes other than the tab carry no text in RTF.
bool isTextByte(uchar c)
{
    return c >= 0x20 || c == '\t';
}

// Bytes written through a pointer: QByteArray's own append, called
// millions of times for a large paste, was much of the reader's time.
class ByteBuffer
{
public:
    // Room for count more bytes at the end; end() then says where they end.
    char *room(qsizetype count)
    {
        if (m_size + count > m_bytes.size())
            m_bytes.resize(std::max(2 * m_bytes.size(), m_size + count));
        return m_bytes.data() + m_size;
    }
    void end(const char *written) { m_size = written - m_bytes.constData(); }

    void append(char byte) { *room(1) = byte, ++m_size; }
    void append(QByteArrayView bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        m_size += bytes.size();
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return QByteArrayView(m_bytes.constData(), m_size); }
    // Keeps the room for what comes next.
    void clear() { m_size = 0; }

    QByteArray take()
    {
        m_bytes.truncate(std::exchange(m_size, 0));
        return std::exchange(m_bytes, QByteArray());
    }

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
};

void appendUtf8(ByteBuffer &out, char32_t ch)
{
    out.end(reinterpret_cast<char *>(putUtf8(reinterpret_cast<uchar *>(out.room(4)), ch)));
}

// The decoders of the code pages a document uses, opened once per read.
// Code pages 932 and 1252 are built in; others use Qt's converters.
class CodePages
{
public:
    void setDocumentCodePage(int codePage) { m_document = codePage; }

    int resolve(int codePage) const
    {
        return codePage == kDocumentCodePage ? m_document : codePage;
    }

    static int fromCharset(int charset)
    {
        switch (charset) {
        case 0: // ANSI
        case 2: // symbol fonts: their glyphs sit at the Latin positions
            return 1252;
        case 77:
            return 10000;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 255:
            return 437;
        default:
            return kDocumentCodePage;
        }
    }

    bool isLeadByte(int codePage, uchar byte) const
    {
        switch (resolve(codePage)) {
        case 932:
            return Cp932::isLeadByte(byte);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        default:
            return false;
        }
    }

    // Appends the bytes, decoded, to out in UTF-8.
    void decodeInto(ByteBuffer &out, QByteArrayView bytes, int codePage)
    {
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
            out.append(bytes);
            return;
        }
        const int page = readablePage(resolve(codePage));
        if (page == 932) {
            const QByteArrayView whole = withoutCutLeadByte(bytes);
            out.end(Cp932::decodeToUtf8(whole, out.room(3 * whole.size())));
            return;
        }
        if (page == 1252) {
            out.append(Cp1252::decode(bytes).toUtf8());
            return;
        }
        QString text = namedDecoder(page)->decode(bytes);
        std::replace(text.begin(), text.end(), QChar(kIcuSubstitute), QChar(kReplacement));
        out.append(text.toUtf8());
    }

private:
    // A lead byte that ends the bytes lost its trail byte to a cut document
    // or a format change; like Qt's other converters, the reader drops it.
    // Every byte below the last run of lead-range bytes ends a character
    // (as a single byte or a trail), so the run pairs up from its start.
    static QByteArrayView withoutCutLeadByte(QByteArrayView bytes)
    {
        qsizetype run = 0;
        while (run < bytes.size() && Cp932::isLeadByte(uchar(bytes[bytes.size() - 1 - run])))
            ++run;
        return run % 2 ? bytes.chopped(1) : bytes;
    }

    static bool isBuiltIn(int codePage) { return codePage == 932 || codePage == 1252; }

    // The code page that reads codePage's bytes: itself where we have its
    // decoder, else the document's, else 1252, which is always there.
    int readablePage(int codePage)
    {
        for (const int page : { codePage, m_document }) {
            if (isBuiltIn(page) || namedDecoder(page))
                return page;
        }
        return kDefaultCodePage;
    }

    static QByteArray decoderName(int codePage)
    {
        switch (codePage) {
        case 10000:
            return "macintosh";
        case 437:
        case 850:
            return "IBM" + QByteArray::number(codePage);
        default:
            return "windows-" + QByteArray::number(codePage);
        }
    }

    // Qt's converter for a code page we do not build in, if this Qt has one.
    QStringDecoder *namedDecoder(int codePage)
    {
        auto it = m_decoders.find(codePage);
        if (it == m_decoders.end())
            it = m_decoders
                     .emplace(
                         codePage,
                         QStringDecoder(decoderName(codePage), QStringConverter::Flag::Stateless))
                     .first;
        return it->second.isValid() ? &it->second : nullptr;
    }

    int m_document = kDefaultCodePage;
    std::map<int, QStringDecoder> m_decoders;
};

// Text in UTF-8 that arrives as code page bytes and as UTF-16 units: bytes
// are kept and decoded in one batch when a unit comes or the text is
// settled, so that the two bytes of a double-byte character always meet.
class TextBuffer
{
public:
    explicit TextBuffer(CodePages &codePages)
        : m_codePages(codePages)
    {
    }

    void setCodePage(int codePage) { m_codePage = codePage; }

    void appendBytes(QByteArrayView bytes)
    {
        settleHighSurrogate();
        m_bytes.append(bytes);
    }

    void appendByte(uchar byte)
    {
        settleHighSurrogate();
        m_bytes.append(char(byte));
    }

    void appendUnit(char16_t unit)
    {
        decodeBytes();
        if (QChar::isLowSurrogate(unit) && m_highSurrogate) {
            appendUtf8(m_utf8, QChar::surrogateToUcs4(m_highSurrogate, unit));
            m_highSurrogate = 0;
            return;
        }
        settleHighSurrogate();
        if (QChar::isHighSurrogate(unit))
            m_highSurrogate = unit;
        else
            appendUtf8(m_utf8, QChar::isLowSurrogate(unit) ? kReplacement : unit);
    }

    // Whether bytes or a high surrogate wait to be settled.
    bool hasPending() const { return !m_bytes.isEmpty() || m_highSurrogate; }

    // Decodes what waits: the text is then complete so far.
    void settle()
    {
        decodeBytes();
        settleHighSurrogate();
    }

    // The bytes of the settled text.
    qsizetype size() const { return m_utf8.size(); }

    QByteArray take()
    {
        settle();
        return m_utf8.take();
    }

private:
    void decodeBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_codePages.decodeInto(m_utf8, m_bytes.view(), m_codePage);
        m_bytes.clear();
    }

    // A high surrogate without its low half stands for nothing readable.
    void settleHighSurrogate()
    {
        if (m_highSurrogate) {
            decodeBytes();
            appendUtf8(m_utf8, kReplacement);
            m_highSurrogate = 0;
        }
    }

    CodePages &m_codePages;
    int m_codePage = kDocumentCodePage;
    ByteBuffer m_utf8;
    ByteBuffer m_bytes;
    char16_t m_highSurrogate = 0;
};

// Character formatting as the document states it, by its table indexes.
struct CharFormat
{
    int color = -1; // the automatic color
    int halfPoints = 24;
    int font = -1; // the default font
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const CharFormat &) const = default;
    friend size_t qHash(const CharFormat &format, size_t seed = 0)
    {
        return qHashMulti(seed, format.color, format.halfPoints, format.font, format.bold,
                          format.italic, format.underline, format.strike);
    }
};

// What \af, \afs, \ab and \ai give double-byte text (after \dbch), as
// East Asian word processors write its font apart from the Latin one.
struct AssociatedFormat
{
    std::optional<int> font;
    std::optional<int> halfPoints;
    std::optional<bool> bold;
    std::optional<bool> italic;
};

enum class Script : quint8 { Latin, Complex, DoubleByte };

struct GroupState
{
    CharFormat format;
    AssociatedFormat doubleByte;
    Script script = Script::Latin;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

struct Font
{
    QString name;
    int codePage = kDocumentCodePage;
};

class Parser
{
public:
    explicit Parser(QByteArrayView rtf)
        : m_pos(reinterpret_cast<const uchar *>(rtf.data()))
        , m_end(m_pos + rtf.size())
    {
    }

    RtfText read();

private:
    void pushGroup();
    void popGroup();
    void readControl();
    void readControlWord();
    void readHexByte();
    void readText();
    void readBodyText();
    void readFontNameText();
    void apply(Keyword keyword, bool hasParameter, int parameter);
    bool applyTableKeyword(Action action, int parameter);
    void applyFormatKeyword(Action action, bool hasParameter, int parameter);
    void applyAssociatedKeyword(Action action, bool hasParameter, int parameter);
    CharFormat currentFormat() const;
    void symbolByte(uchar byte);
    bool skipFallback();
    void textUnit(char16_t unit);
    void ensureRun();
    bool isRunEmpty() const;
    void closeRun();
    int formatIndex(const CharFormat &format);
    void forgetResolvedFormats();
    void setDefaultFont(int font);
    void startFont(int number);
    void finishFont();
    void finishColor();
    int codePageOf(int font);
    RtfCharFormat resolve(const CharFormat &format) const;

    const uchar *m_pos;
    const uchar *m_end;
    GroupState m_state;
    QList<GroupState> m_stack;
    qsizetype m_uncountedDepth = 0;
    int m_skip = 0; // fallback bytes of a \u still to skip

    CodePages m_codePages;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    QList<std::optional<Color>> m_colors;

    bool m_fontOpen = false;
    int m_fontNumber = 0;
    int m_fontCodePage = kDocumentCodePage;
    TextBuffer m_fontName { m_codePages };

    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorGiven = false;

    // The text of every run so far; the open run is its end from m_runStart.
    TextBuffer m_text { m_codePages };
    qsizetype m_runStart = 0;
    CharFormat m_runFormat;
    // Something the format of new text depends on may have changed.
    bool m_formatChanged = true;
    RtfText m_result;
    QHash<RtfCharFormat, int> m_formatIndexes;
    // The index of each format already resolved against the current tables.
    QHash<CharFormat, int> m_resolvedFormats;
    struct RecentFormat
    {
        CharFormat format;
        int index = -1;
    };
    std::array<RecentFormat, 2> m_recentFormats;
    // The font whose code page was asked for last, under the current tables.
    std::optional<int> m_lastFont;
    int m_lastFontCodePage = kDocumentCodePage;
};

RtfText Parser::read()
{
    while (m_pos < m_end) {
        switch (*m_pos) {
        case '{':
            ++m_pos;
            pushGroup();
            break;
        case '}':
            ++m_pos;
            popGroup();
            break;
        case '\\':
            ++m_pos;
            readControl();
            break;
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            readText();
            break;
        }
    }
    finishFont();
    closeRun();
    m_result.utf8 = m_text.take();
    return std::move(m_result);
}

void Parser::pushGroup()
{
    m_skip = 0;
    if (m_uncountedDepth > 0 || m_stack.size() >= kMaxDepth)
        ++m_uncountedDepth;
    else
        m_stack.append(m_state);
}

void Parser::popGroup()
{
    m_skip = 0;
    if (m_uncountedDepth > 0) {
        --m_uncountedDepth;
        return;
    }
    if (m_stack.isEmpty())
        return;
    if (m_state.destination == Destination::FontTable)
        finishFont();
    else if (m_state.destination == Destination::ColorTable && m_colorGiven)
        finishColor();
    m_state = m_stack.takeLast();
    m_formatChanged = true;
}

void Parser::readControl()
{
    if (m_pos == m_end)
        return;
    const uchar c = *m_pos;
    if (isLetter(c)) {
        readControlWord();
        return;
    }
    ++m_pos;
    switch (c) {
    case '\'':
        readHexByte();
        break;
    case '\\':
    case '{':
    case '}':
        symbolByte(c);
        break;
    case '~':
        textUnit(u'\u00A0');
        break;
    case '_':
        textUnit(u'-');
        break;
    case '\r':
    case '\n':
        textUnit(u'\n');
        break;
    case '*':
        m_state.destination = Destination::Skip;
        break;
    default: // \- (optional hyphen) and the index symbols show nothing
        break;
    }
}

void Parser::readControlWord()
{
    const uchar *start = m_pos;
    while (m_pos < m_end && isLetter(*m_pos))
        ++m_pos;
    const QByteArrayView name(start, m_pos - start);

    const bool negative = m_end - m_pos >= 2 && m_pos[0] == '-' && isDigit(m_pos[1]);
    if (negative)
        ++m_pos;
    const bool hasParameter = m_pos < m_end && isDigit(*m_pos);
    qint64 value = 0;
    while (m_pos < m_end && isDigit(*m_pos))
        value = std::min(value * 10 + (*m_pos++ - '0'), kMaxParameter);
    if (m_pos < m_end && *m_pos == ' ')
        ++m_pos;

    // A control word ends the fallback of a \u, so a missing fallback
    // never swallows the text after it.
    m_skip = 0;
    m_formatChanged = true;
    if (name.size() <= kMaxKeywordLength)
        apply(RtfKeywords::find(name), hasParameter, int(negative ? -value : value));
}

// An escape with fewer than two hex digits is dropped, with its digit.
void Parser::readHexByte()
{
    int value = 0;
    for (int digits = 0; digits < 2; ++digits) {
        const int digit = m_pos < m_end ? hexValue(*m_pos) : -1;
        if (digit < 0)
            return;
        value = value << 4 | digit;
        ++m_pos;
    }
    symbolByte(uchar(value));
}

void Parser::readText()
{
    switch (m_state.destination) {
    case Destination::Text:
        readBodyText();
        break;
    case Destination::FontTable:
        readFontNameText();
        break;
    case Destination::ColorTable:
        if (*m_pos == ';')
            finishColor();
        ++m_pos;
        break;
    case Destination::Skip:
        ++m_pos;
        break;
    }
}

// Takes the plain bytes up to the next RTF syntax character in one piece. A
// raw lead byte takes the next byte with it, whatever it is.
void Parser::readBodyText()
{
    if (skipFallback()) {
        ++m_pos;
        return;
    }
    const uchar *start = m_pos;
    int codePage = -1;
    while (m_pos < m_end) {
        const uchar c = *m_pos;
        if (c == '\\' || c == '{' || c == '}' || !isTextByte(c))
            break;
        if (c >= 0x81 && codePage < 0)
            codePage = codePageOf(currentFormat().font);
        const bool pair = c >= 0x81 && m_end - m_pos >= 2 && m_pos[1] >= 0x40
            && m_codePages.isLeadByte(codePage, c);
        m_pos += pair ? 2 : 1;
    }
    if (m_pos == start) {
        ++m_pos;
        return;
    }
    ensureRun();
    m_text.appendBytes(QByteArrayView(start, m_pos - start));
}

void Parser::readFontNameText()
{
    const uchar c = *m_pos++;
    if (c == ';') {
        finishFont();
        return;
    }
    if (!m_fontOpen || !isTextByte(c) || skipFallback())
        return;
    const bool pair = m_pos < m_end && *m_pos >= 0x40 && m_codePages.isLeadByte(m_fontCodePage, c);
    m_fontName.appendBytes(QByteArrayView(m_pos - 1, pair ? 2 : 1));
    if (pair)
        ++m_pos;
}

void Parser::apply(Keyword keyword, bool hasParameter, int parameter)
{
    if (keyword.action == Action::Binary) {
        // Binary data is never text, whatever the destination.
        m_pos += std::min<qint64>(hasParameter ? std::max(parameter, 0) : 0, m_end - m_pos);
        return;
    }
    if (m_state.destination == Destination::Skip)
        return;
    switch (keyword.action) {
    case Action::FontTable:
        m_state.destination = Destination::FontTable;
        return;
    case Action::ColorTable:
        m_state.destination = Destination::ColorTable;
        return;
    case Action::SkipGroup:
        m_state.destination = Destination::Skip;
        return;
    case Action::Unicode:
        if (hasParameter) {
            const int unit = parameter < 0 ? parameter + 0x10000 : parameter;
            textUnit(unit >= 0 && unit <= 0xFFFF ? char16_t(unit) : kReplacement);
            m_skip = m_state.unicodeSkip;
        }
        return;
    case Action::UnicodeSkip:
        m_state.unicodeSkip = hasParameter ? std::clamp(parameter, 0, kMaxUnicodeSkip) : 1;
        return;
    case Action::Character:
        if (m_state.destination == Destination::Text)
            textUnit(keyword.value);
        return;
    default:
        break;
    }
    if (applyTableKeyword(keyword.action, parameter))
        return;
    if (keyword.action == Action::DocumentCodePage)
        m_codePages.setDocumentCodePage(keyword.value);
    else if (keyword.action == Action::AnsiCodePage && parameter > 0)
        m_codePages.setDocumentCodePage(parameter);
    else if (keyword.action == Action::DefaultFont)
        setDefaultFont(parameter);
    else
        applyFormatKeyword(keyword.action, hasParameter, parameter);
}

// The keywords that mean something else inside the font and color tables.
bool Parser::applyTableKeyword(Action action, int parameter)
{
    if (m_state.destination == Destination::FontTable) {
        if (action == Action::Font) {
            startFont(parameter);
        } else if (m_fontOpen && action == Action::FontCharset) {
            m_fontCodePage = CodePages::fromCharset(parameter);
            m_fontName.setCodePage(m_fontCodePage);
        } else if (m_fontOpen && action == Action::FontCodePage && parameter > 0) {
            m_fontCodePage = parameter;
            m_fontName.setCodePage(m_fontCodePage);
        }
        return true;
    }
    if (m_state.destination == Destination::ColorTable) {
        const int component = std::clamp(parameter, 0, 255);
        if (action == Action::Red)
            m_red = component;
        else if (action == Action::Green)
            m_green = component;
        else if (action == Action::Blue)
            m_blue = component;
        else
            return true;
        m_colorGiven = true;
        return true;
    }
    return false;
}

void Parser::applyFormatKeyword(Action action, bool hasParameter, int parameter)
{
    const bool on = !hasParameter || parameter != 0;
    CharFormat &format = m_state.format;
    switch (action) {
    case Action::Bold:
        format.bold = on;
        break;
    case Action::Italic:
        format.italic = on;
        break;
    case Action::Underline:
        format.underline = on;
        break;
    case Action::UnderlineNone:
        format.underline = false;
        break;
    case Action::Strike:
        format.strike = on;
        break;
    case Action::Plain:
        format = CharFormat();
        m_state.doubleByte = AssociatedFormat();
        m_state.script = Script::Latin;
        break;
    case Action::Font:
        format.font = hasParameter ? parameter : 0;
        break;
    case Action::FontSize:
        format.halfPoints
            = hasParameter && parameter > 0 ? std::min(parameter, kMaxHalfPoints) : 24;
        break;
    case Action::ColorIndex:
        format.color = hasParameter ? parameter : 0;
        break;
    case Action::LatinScript:
        m_state.script = Script::Latin;
        break;
    case Action::ComplexScript:
        m_state.script = Script::Complex;
        break;
    case Action::DoubleByteScript:
        m_state.script = Script::DoubleByte;
        break;
    default:
        applyAssociatedKeyword(action, hasParameter, parameter);
        break;
    }
}

// Associated properties given for Latin or right-to-left text would only
// matter to scripts this editor does not format apart.
void Parser::applyAssociatedKeyword(Action action, bool hasParameter, int parameter)
{
    if (m_state.script != Script::DoubleByte)
        return;
    const bool on = !hasParameter || parameter != 0;
    AssociatedFormat &format = m_state.doubleByte;
    switch (action) {
    case Action::AssociatedFont:
        format.font = hasParameter ? parameter : 0;
        break;
    case Action::AssociatedFontSize:
        format.halfPoints
            = hasParameter && parameter > 0 ? std::min(parameter, kMaxHalfPoints) : 24;
        break;
    case Action::AssociatedBold:
        format.bold = on;
        break;
    case Action::AssociatedItalic:
        format.italic = on;
        break;
    default:
        break;
    }
}

CharFormat Parser::currentFormat() const
{
    CharFormat format = m_state.format;
    if (m_state.script == Script::DoubleByte) {
        const AssociatedFormat &doubleByte = m_state.doubleByte;
        format.font = doubleByte.font.value_or(format.font);
        format.halfPoints = doubleByte.halfPoints.value_or(format.halfPoints);
        format.bold = doubleByte.bold.value_or(format.bold);
        format.italic = doubleByte.italic.value_or(format.italic);
    }
    return format;
}

// A byte written as an escape: \'hh, \\, \{ or \}.
void Parser::symbolByte(uchar byte)
{
    if (m_state.destination == Destination::FontTable) {
        if (m_fontOpen && isTextByte(byte) && !skipFallback())
            m_fontName.appendByte(byte);
        return;
    }
    if (m_state.destination != Destination::Text || skipFallback() || !isTextByte(byte))
        return;
    ensureRun();
    m_text.appendByte(byte);
}

void Parser::textUnit(char16_t unit)
{
    if (m_state.destination == Destination::FontTable) {
        if (m_fontOpen && !skipFallback())
            m_fontName.appendUnit(unit);
        return;
    }
    if (m_state.destination != Destination::Text || skipFallback())
        return;
    ensureRun();
    m_text.appendUnit(unit);
}

bool Parser::skipFallback()
{
    if (m_skip == 0)
        return false;
    --m_skip;
    return true;
}

// Called for every piece of text: the format is worked out again only when
// a control word or the end of a group may have changed it.
void Parser::ensureRun()
{
    if (!m_formatChanged && !isRunEmpty())
        return;
    m_formatChanged = false;
    const CharFormat format = currentFormat();
    if (format == m_runFormat && !isRunEmpty())
        return;
    closeRun();
    m_runFormat = format;
    m_text.setCodePage(codePageOf(m_runFormat.font));
}

bool Parser::isRunEmpty() const
{
    return m_text.size() == m_runStart && !m_text.hasPending();
}

void Parser::closeRun()
{
    if (isRunEmpty())
        return;
    m_text.settle();
    const qsizetype length = m_text.size() - m_runStart;
    m_runStart = m_text.size();
    // Bytes that decode to nothing (a lone lead byte) leave no run.
    if (length == 0)
        return;
    const int format = formatIndex(m_runFormat);
    if (!m_result.runs.isEmpty() && m_result.runs.last().format == format)
        m_result.runs.last().length += length;
    else
        m_result.runs.append({ length, format });
}

// Formats that resolve alike share an index, so that runs compare by index.
// Runs mostly alternate between a few formats: the last two are tried first.
int Parser::formatIndex(const CharFormat &format)
{
    for (const RecentFormat &recent : m_recentFormats) {
        if (recent.index >= 0 && recent.format == format)
            return recent.index;
    }
    int index;
    if (const auto found = m_resolvedFormats.constFind(format); found != m_resolvedFormats.cend()) {
        index = *found;
    } else {
        RtfCharFormat resolved = resolve(format);
        index = m_formatIndexes.value(resolved, -1);
        if (index < 0) {
            index = int(m_result.formats.size());
            m_formatIndexes.insert(resolved, index);
            m_result.formats.append(std::move(resolved));
        }
        m_resolvedFormats.insert(format, index);
    }
    m_recentFormats[1] = m_recentFormats[0];
    m_recentFormats[0] = { format, index };
    return index;
}

// The font and color tables changed: formats resolve anew.
void Parser::forgetResolvedFormats()
{
    m_resolvedFormats.clear();
    m_recentFormats.fill({});
    m_lastFont.reset();
}

void Parser::setDefaultFont(int font)
{
    m_defaultFont = font;
    forgetResolvedFormats();
}

void Parser::startFont(int number)
{
    finishFont();
    m_fontOpen = true;
    m_fontNumber = number;
    m_fontCodePage = kDocumentCodePage;
    m_fontName.setCodePage(m_fontCodePage);
}

void Parser::finishFont()
{
    if (!m_fontOpen)
        return;
    m_fontOpen = false;
    m_fonts.insert(m_fontNumber,
                   { QString::fromUtf8(m_fontName.take()).trimmed(), m_fontCodePage });
    forgetResolvedFormats();
}

void Parser::finishColor()
{
    m_colors.append(m_colorGiven ? std::optional(colorFromRgb(m_red, m_green, m_blue))
                                 : std::nullopt);
    m_red = m_green = m_blue = 0;
    m_colorGiven = false;
    forgetResolvedFormats();
}

int Parser::codePageOf(int font)
{
    if (m_lastFont != font) {
        const auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
        m_lastFontCodePage = it == m_fonts.cend() ? kDocumentCodePage : it->codePage;
        m_lastFont = font;
    }
    return m_lastFontCodePage;
}

RtfCharFormat Parser::resolve(const CharFormat &format) const
{
    RtfCharFormat result;
    if (format.color >= 0 && format.color < m_colors.size())
        result.color = m_colors.at(format.color);
    result.halfPoints = format.halfPoints;
    result.fontName = m_fonts.value(format.font < 0 ? m_defaultFont : format.font).name;
    result.bold = format.bold;
    result.italic = format.italic;
    result.underline = format.underline;
    result.strike = format.strike;
    return result;
}

} // namespace

RtfText RtfReader::read(QByteArrayView rtf)
{
    return Parser(rtf).read();
}
