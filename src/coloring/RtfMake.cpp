#include "RtfMake.h"

#include "Cp932.h"

#include <charconv>
#include <cstring>

namespace {

// Font 2 is MS Gothic, named in code page 932.
constexpr char kFontTable[]
    = R"({\rtf1\ansi\ansicpg932\deff0\deftab720{\fonttbl{\f0\fswiss MS Sans Serif;})"
      R"({\f1\froman\fcharset2 Symbol;})"
      R"({\f2\fmodern\fcharset128 \'82\'6c\'82\'72 \'83\'53\'83\'56\'83\'62\'83\'4e;}})";

// Japanese line breaking: the characters that may not begin a line, then
// those that may not end one.
constexpr char kLineBreaking[] = R"(\deflang1041\horzdoc{\*\fchars !%),.:\'3b?]\})"
                                 R"(\'a1\'a3\'a4\'a5\'a7\'a8\'a9\'aa\'ab\'ac\'ad\'ae\'af)"
                                 R"(\'b0\'de\'df\'81\'41\'81\'42\'81\'43\'81\'44\'81\'45)"
                                 R"(\'81\'46\'81\'47\'81\'48\'81\'49\'81\'4a\'81\'4b\'81)"
                                 R"(\'52\'81\'53\'81\'54\'81\'55\'81\'58\'81\'5b\'81\'66)"
                                 R"(\'81\'68\'81\'6a\'81\'6c\'81\'6e\'81\'70\'81\'72\'81)"
                                 R"(\'74\'81\'76\'81\'78\'81\'7a\'81\'8b\'81\'8c\'81\'8d)"
                                 R"(\'81\'8e\'81\'91\'81\'93\'81\'f1\'82\'9f\'82\'a1\'82)"
                                 R"(\'a3\'82\'a5\'82\'a7\'82\'c1\'82\'e1\'82\'e3\'82\'e5)"
                                 R"(\'82\'ec\'83\'40\'83\'42\'83\'44\'83\'46\'83\'48\'83)"
                                 R"(\'62\'83\'83\'83\'85\'83\'87\'83\'8e\'83\'95\'83\'96})"
                                 R"({\*\lchars $([\{\'a2\'81\'65\'81\'67\'81\'69\'81\'6b)"
                                 R"(\'81\'6d\'81\'6f\'81\'71\'81\'73\'81\'75\'81\'77\'81)"
                                 R"(\'79\'81\'8f\'81\'90\'81\'92}\pard)";

constexpr QByteArrayView kTextRun = R"(\plain\f2\fs23\cf0 )";
constexpr QByteArrayView kTagRun = R"(\plain\f2\fs23\cf1 )";
constexpr QByteArrayView kParagraphEnd = R"(\par )";

// Most runs are the prefix and one or two bytes.
constexpr qsizetype kBytesPerCharacter = 21;
// The prefix, then a surrogate pair's two escapes of up to nine bytes.
constexpr qsizetype kLongestRun = 40;

// Writes through a raw cursor into a buffer sized ahead: QByteArray::append
// costs more than the run it appends.
class Writer
{
public:
    Writer(qsizetype expectedSize, const TagSet &tags)
        : m_tags(tags)
        , m_buffer(expectedSize + kLongestRun, Qt::Uninitialized)
        , m_cursor(m_buffer.data())
    {
    }

    void makeRoomForRun()
    {
        if (m_buffer.size() - size() < kLongestRun)
            grow();
    }
    void writeTextRunStart() { *this << kTextRun; }
    void writeRuleRunStart(char32_t ch) { *this << (m_tags.contains(ch) ? kTagRun : kTextRun); }
    bool matches() const { return true; }
    Writer &operator<<(QByteArrayView bytes)
    {
        std::memcpy(m_cursor, bytes.data(), bytes.size());
        m_cursor += bytes.size();
        return *this;
    }
    Writer &operator<<(char byte)
    {
        *m_cursor++ = byte;
        return *this;
    }
    QByteArray take()
    {
        m_buffer.truncate(size());
        return std::move(m_buffer);
    }

private:
    qsizetype size() const { return m_cursor - m_buffer.constData(); }
    void grow()
    {
        const qsizetype used = size();
        m_buffer.resize(2 * m_buffer.size());
        m_cursor = m_buffer.data() + used;
    }

    const TagSet &m_tags;
    QByteArray m_buffer;
    char *m_cursor;
};

// Compares what the Writer would write with a document as it goes, so that
// recognising a conversion needs no second copy of it.
class Matcher
{
public:
    explicit Matcher(QByteArrayView document)
        : m_rest(document)
    {
    }

    void makeRoomForRun() { }
    // A run's color is the only byte that depends on the tag set: either
    // color is ours.
    void writeRuleRunStart(char32_t)
    {
        if (m_rest.startsWith(kTagRun))
            m_rest = m_rest.sliced(kTagRun.size());
        else
            *this << kTextRun;
    }
    void writeTextRunStart() { writeRuleRunStart(0); }
    bool matches() const { return m_matches; }
    bool matchesAll() const { return m_matches && m_rest.isEmpty(); }
    Matcher &operator<<(QByteArrayView bytes)
    {
        m_matches = m_matches && m_rest.startsWith(bytes);
        if (m_matches)
            m_rest = m_rest.sliced(bytes.size());
        return *this;
    }
    Matcher &operator<<(char byte) { return *this << QByteArrayView(&byte, 1); }

private:
    QByteArrayView m_rest;
    bool m_matches = true;
};

void appendColor(QByteArray &out, Color color)
{
    out.append(R"(\red)").append(QByteArray::number(redOf(color)));
    out.append(R"(\green)").append(QByteArray::number(greenOf(color)));
    out.append(R"(\blue)").append(QByteArray::number(blueOf(color)));
    out.append(';');
}

QByteArray header(Color textColor, Color tagColor)
{
    QByteArray out = kFontTable;
    out.append(R"({\colortbl)");
    appendColor(out, textColor);
    appendColor(out, tagColor);
    out.append('}');
    out.append(kLineBreaking);
    return out;
}

template<typename Out> void writeHexByte(Out &out, uchar byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out << '\\' << '\'' << kDigits[byte >> 4] << kDigits[byte & 0xF];
}

template<typename Out> void writeSingleByte(Out &out, uchar byte)
{
    if (byte == '\\' || byte == '{' || byte == '}')
        out << '\\';
    out << char(byte);
}

// RTF's \uN takes a signed 16-bit N; "?" is what a reader without Unicode shows.
template<typename Out> void writeUnicodeEscape(Out &out, QStringView units)
{
    for (const QChar unit : units) {
        char number[8];
        const auto end = std::to_chars(number, number + sizeof number, qint16(unit.unicode())).ptr;
        out << QByteArrayView(R"(\u)") << QByteArrayView(number, end - number) << '?';
    }
}

// The run of the character ch that starts at position i of wData.
template<typename Out> void writeRun(Out &out, QStringView wData, qsizetype i, Character ch)
{
    out.makeRoomForRun();
    if (ch.value == '\r') {
        out << '\r' << kParagraphEnd;
        return;
    }
    const int bytes = Cp932::byteCount(ch.value);
    if (bytes == 2) {
        const quint16 code = Cp932::code(ch.value);
        out.writeTextRunStart();
        writeHexByte(out, uchar(code >> 8));
        writeHexByte(out, uchar(code & 0xFF));
        return;
    }
    out.writeRuleRunStart(ch.value);
    if (bytes == 1)
        writeSingleByte(out, uchar(Cp932::code(ch.value)));
    else
        writeUnicodeEscape(out, wData.sliced(i, ch.units));
    // A bare line feed ends a line too, so text with Unix line endings
    // pastes with its lines.
    if (ch.value == '\n' && (i == 0 || wData[i - 1] != u'\r'))
        out << kParagraphEnd;
}

template<typename Out> void writeDocument(Out &out, QByteArrayView header, QStringView wData)
{
    out << header;
    for (qsizetype i = 0; i < wData.size() && out.matches();) {
        const Character ch = Character::at(wData, i);
        writeRun(out, wData, i, ch);
        i += ch.units;
    }
    out << '}';
}

} // namespace

QByteArray RtfMake(QStringView wData, const TagRule &rule)
{
    const QByteArray start = header(rule.textColor(), rule.tagColor());
    Writer out(start.size() + wData.size() * kBytesPerCharacter, rule.tags());
    writeDocument(out, start, wData);
    return out.take();
}

bool IsRtfMakeOf(QStringView wData, Color textColor, Color tagColor, QByteArrayView rtf)
{
    Matcher matcher(rtf);
    writeDocument(matcher, header(textColor, tagColor), wData);
    return matcher.matchesAll();
}
