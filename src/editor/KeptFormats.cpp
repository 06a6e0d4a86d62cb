/*
 * Remembers the formats of deleted and pasted text as runs of keys and writes them back when undo
 * or redo returns that text. An entry is found again by its direction, position, length and the
 * hash of its bytes, all of which must match. Entries stay in the list after use, so a repeated
 * undo finds them again, until clear() empties it.
 */
#include "KeptFormats.h"

#include "StyleWriter.h"

#include <algorithm>
#include <array>
#include <limits>

KeptFormats::KeptFormats(const QsciScintillaBase &editor, StyleTable &styles,
                         const StyleWriter &writer)
    : m_sci(editor)
    , m_styles(styles)
    , m_writer(writer)
{
}

void KeptFormats::keepDeleted(long position, long length)
{
    if (m_styles.hasAllocated())
        keepDeleted(position, m_styles.stylesOf(position, length));
}

void KeptFormats::keepDeleted(long position, QByteArrayView styles)
{
    if (!m_styles.hasAllocated())
        return;
    const long length = long(styles.size());
    Entry kept { true, position, length, 0, {}, {} };
    // Marks a style byte not looked up yet, as against kNoKey, one looked up and found without a
    // key; each style is thus looked up once per text. Styles 5 5 5 0 0 7, with keys for 5 and 7,
    // give runs of 3, 2 and 1 bytes with keys 0, kNoKey and 1.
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
            key = found ? qint32(kept.keys.size()) : Entry::kNoKey;
            if (found)
                kept.keys.append(*found);
        }
        kept.append(long(next - i), key);
        i = next;
    }
    if (!kept.hasFormats())
        return;
    // The bytes are read from the editor, so this has to run before the text is gone.
    kept.hash = qHash(QByteArrayView(m_sci.rangePointer(position, length), length));
    m_entries.append(std::move(kept));
}

void KeptFormats::keepPasted(Entry entry, long position, QByteArrayView utf8)
{
    entry.position = position;
    entry.length = long(utf8.size());
    entry.hash = qHash(utf8);
    m_entries.append(std::move(entry));
}

// A length beyond what a run holds goes on over further runs.
void KeptFormats::Entry::append(long bytes, qint32 key)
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

bool KeptFormats::Entry::hasFormats() const
{
    return std::any_of(runs.cbegin(), runs.cend(),
                       [](const Run &run) { return run.key != kNoKey; });
}

void KeptFormats::restore(long position, long length, const char *text, bool byUndo)
{
    if (!text)
        return;
    const size_t hash = qHash(QByteArrayView(text, length));
    // The newest entry comes first, so it wins over an older one that matches as well.
    for (auto kept = m_entries.crbegin(); kept != m_entries.crend(); ++kept) {
        if (kept->byUndo == byUndo && kept->position == position && kept->length == length
            && kept->hash == hash) {
            QList<int> styles;
            // styles follows the order of keys, so that a run's key indexes both.
            for (const StyleTable::Key &key : kept->keys)
                styles.append(m_styles.styleFor(key));
            long offset = position;
            for (const Entry::Run &run : kept->runs) {
                if (run.key != Entry::kNoKey)
                    m_writer.styleBytes(offset, run.length, styles[run.key]);
                offset += run.length;
            }
            m_styles.settle();
            return;
        }
    }
}
