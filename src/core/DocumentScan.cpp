#include "DocumentScan.h"

#include "Cp932.h"

#include <cstring>

namespace {

using Encoding = DocumentCodec::Encoding;

// The longest byte order mark, UTF-8's; UTF-16's is two bytes.
const qsizetype kLongestMark = DocumentCodec::markOf(Encoding::Utf8Bom).size();
const qsizetype kUtf16Mark = DocumentCodec::markOf(Encoding::Utf16LE).size();

constexpr quint64 kHighBits = 0x8080808080808080;
constexpr quint64 kLowBits = 0x0101010101010101;

// Eight bytes of ASCII without a NUL: nothing for either decoder to look at.
constexpr bool isPlainAscii(quint64 word)
{
    return !(word & kHighBits) && !((word - kLowBits) & ~word & kHighBits);
}

} // namespace

void DocumentScan::Utf8State::add(uchar byte)
{
    if (pending > 0) {
        if (byte < low || byte > high) {
            valid = false;
            return;
        }
        --pending;
        low = 0x80;
        high = 0xBF;
        return;
    }
    if (byte < 0x80)
        return;
    if (byte >= 0xC2 && byte <= 0xDF) {
        pending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        pending = 2;
        if (byte == 0xE0)
            low = 0xA0;
        else if (byte == 0xED)
            high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        pending = 3;
        if (byte == 0xF0)
            low = 0x90;
        else if (byte == 0xF4)
            high = 0x8F;
    } else {
        valid = false;
    }
}

DocumentScan::DocumentScan(QString source, qint64 expectedSize)
    : m_source(std::move(source))
{
    // Room for code page 932 text (a byte makes at most three), taken
    // before the reader's buffer for the bytes: that buffer, let go once
    // the text is made, is then the top of the heap, where what comes next
    // (the editor's own copy) reuses its pages. Untouched, the room costs
    // no memory.
    m_text.reserve(3 * qsizetype(expectedSize));
}

void DocumentScan::extend(QByteArrayView bytes)
{
    // A mark is at most three bytes: wait for them, or for the end.
    if (m_mode == Mode::Unknown && bytes.size() < kLongestMark)
        return;
    decideMode(bytes);
    switch (m_mode) {
    case Mode::Unknown:
    case Mode::Either:
        scanEither(bytes);
        break;
    case Mode::Utf8Bom:
        scanUtf8Bom(bytes);
        break;
    case Mode::Utf16LE:
    case Mode::Utf16BE:
        scanUtf16(bytes);
        break;
    }
}

DocumentScan::Document DocumentScan::finish(QByteArray bytes)
{
    decideMode(bytes);
    extend(bytes);
    switch (m_mode) {
    case Mode::Unknown:
    case Mode::Either:
        break;
    case Mode::Utf8Bom:
        if (m_utf8.pending > 0)
            throw DocumentCodec::undecodable(DocumentCodec::Encoding::Utf8Bom, m_source);
        // In place: the text is the bytes after the mark.
        return { DocumentCodec::Encoding::Utf8Bom, bytes.remove(0, kLongestMark) };
    case Mode::Utf16LE:
    case Mode::Utf16BE: {
        const auto encoding = m_mode == Mode::Utf16LE ? DocumentCodec::Encoding::Utf16LE
                                                      : DocumentCodec::Encoding::Utf16BE;
        if (bytes.size() % 2 != 0 || m_highSurrogate)
            throw DocumentCodec::undecodable(encoding, m_source);
        return { encoding, DocumentCodec::decodeToUtf8(bytes, encoding, m_source) };
    }
    }
    // Plain ASCII is code page 932, and its own UTF-8.
    if (m_utf8.valid && m_utf8.pending == 0)
        return { m_nonAscii ? DocumentCodec::Encoding::Utf8 : DocumentCodec::Encoding::Cp932,
                 std::move(bytes) };
    if (m_cp932Bad >= 0)
        throw DocumentCodec::undecodable(bytes, m_cp932Bad, m_source);
    // UTF-8 cut off at the end: code page 932 then, to its end.
    m_utf8.valid = false;
    scanCp932(bytes);
    if (m_lead >= 0)
        throw DocumentCodec::undecodable(bytes, m_lead, m_source);
    return { DocumentCodec::Encoding::Cp932, std::move(m_text) };
}

void DocumentScan::decideMode(QByteArrayView bytes)
{
    if (m_mode != Mode::Unknown)
        return;
    const std::optional<Encoding> marked = DocumentCodec::markedEncoding(bytes);
    if (!marked) {
        m_mode = Mode::Either;
        return;
    }
    m_mode = *marked == Encoding::Utf8Bom ? Mode::Utf8Bom
        : *marked == Encoding::Utf16LE    ? Mode::Utf16LE
                                          : Mode::Utf16BE;
    m_scanned = DocumentCodec::markOf(*marked).size();
}

void DocumentScan::scanEither(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = m_scanned;
    while (i < size) {
        if (!m_utf8.valid) {
            scanCp932(bytes);
            return;
        }
        // Between characters of both, runs of plain ASCII need no decoder.
        if (m_utf8.pending == 0 && m_lead < 0) {
            for (quint64 word; i + 8 <= size; i += 8) {
                std::memcpy(&word, data + i, 8);
                if (!isPlainAscii(word))
                    break;
            }
            while (i < size && data[i] != 0 && data[i] < 0x80)
                ++i;
            if (i == size)
                break;
        }
        const uchar byte = data[i];
        m_nonAscii = m_nonAscii || byte >= 0x80;
        m_utf8.add(byte);
        if (m_cp932Bad < 0) {
            if (m_lead >= 0) {
                if (!Cp932::isPair(data[m_lead], byte))
                    m_cp932Bad = m_lead;
                m_lead = -1;
            } else if (Cp932::isLeadByte(byte)) {
                m_lead = i;
            }
        }
        if (!m_utf8.valid && m_cp932Bad >= 0)
            throw DocumentCodec::undecodable(bytes, m_cp932Bad, m_source);
        // A NUL that ends no lead byte is a character of its own in both.
        if (byte == 0)
            refuseBinary(bytes, i);
        ++i;
    }
    m_scanned = i;
}

void DocumentScan::scanCp932(QByteArrayView bytes)
{
    // From a character's start; a NUL ends what the walk takes, as no
    // trail byte is a NUL.
    const qsizetype from = m_decoded;
    const auto *nul = static_cast<const char *>(
        std::memchr(bytes.data() + from, 0, size_t(bytes.size() - from)));
    const qsizetype end = nul ? nul - bytes.data() : bytes.size();
    // More than the file said it held: it grows.
    const qsizetype room = m_text.size() + 3 * (end - from);
    if (room > m_text.capacity())
        m_text.reserve(std::max(room, 2 * m_text.capacity()));
    const qsizetype size = m_text.size();
    m_text.resize(room);
    qsizetype bad = -1;
    const char *written
        = Cp932::decodeToUtf8Until(bytes.sliced(from, end - from), m_text.data() + size, bad);
    m_text.resize(written - m_text.constData());
    m_lead = -1;
    m_decoded = end;
    m_scanned = end;
    if (bad >= 0) {
        m_decoded = from + bad;
        // A lead byte at the end of what was read waits for its trail byte.
        if (!nul && m_decoded == end - 1) {
            m_lead = m_decoded;
            return;
        }
        throw DocumentCodec::undecodable(bytes, m_decoded, m_source);
    }
    if (nul)
        refuseBinary(bytes, end);
}

void DocumentScan::scanUtf8Bom(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = m_scanned; i < bytes.size(); ++i) {
        m_utf8.add(data[i]);
        if (!m_utf8.valid)
            throw DocumentCodec::undecodable(DocumentCodec::Encoding::Utf8Bom, m_source);
        if (data[i] == 0)
            refuseBinary(bytes, i);
    }
    m_scanned = bytes.size();
}

void DocumentScan::scanUtf16(QByteArrayView bytes)
{
    const bool bigEndian = m_mode == Mode::Utf16BE;
    const auto unitAt = [&](qsizetype i) {
        const auto first = uchar(bytes[i]);
        const auto second = uchar(bytes[i + 1]);
        return char16_t(bigEndian ? first << 8 | second : second << 8 | first);
    };
    qsizetype i = m_scanned;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        const bool low = QChar::isLowSurrogate(unit);
        if (m_highSurrogate != low)
            throw DocumentCodec::undecodable(bigEndian ? DocumentCodec::Encoding::Utf16BE
                                                       : DocumentCodec::Encoding::Utf16LE,
                                             m_source);
        m_highSurrogate = QChar::isHighSurrogate(unit);
        if (unit != 0)
            continue;
        qsizetype line = 1;
        for (qsizetype at = kUtf16Mark; at < i; at += 2) {
            const char16_t c = unitAt(at);
            if (c == u'\n' || (c == u'\r' && unitAt(at + 2) != u'\n'))
                ++line;
        }
        throw DocumentCodec::binary(line, m_source);
    }
    m_scanned = i;
}

void DocumentScan::refuseBinary(QByteArrayView bytes, qsizetype offset) const
{
    const qsizetype start = m_mode == Mode::Utf8Bom ? kLongestMark : 0;
    throw DocumentCodec::binary(DocumentCodec::lineOf(bytes.sliced(start), offset - start),
                                m_source);
}
