/*
 * Maps what text should look like to a Scintilla style number, and sets that style's attributes
 * when it is first asked for. Lookups go through styleFor, which allocates on a miss; allocation
 * takes a freed number, then a fresh one, then scans the document for unused ones, and at last
 * settles for the nearest. m_styles and m_keys mirror each other and must change together. Callers
 * put the styles they were given on text before they call settle(), since a scan may free them
 * afterwards.
 */
#include "StyleTable.h"

#include "DeferredColoring.h"

#include <algorithm>
#include <bitset>

namespace {

// The document is scanned for the styles in use a slice at a time.
constexpr long kScanSlice = 1 << 20;

// Squared distance over the three low bytes: 0x000000 to 0x010203 gives 9 + 4 + 1 = 14.
int colorDistance(Color a, Color b)
{
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

} // namespace

StyleTable::StyleTable(const QsciScintillaBase &editor, const DeferredColoring &deferred)
    : m_sci(editor)
    , m_deferred(deferred)
    , m_nextNumber(kFirstFreeStyle)
{
}

void StyleTable::setColors(Color text, Color tag)
{
    m_textColor = text;
    m_tagColor = tag;
    m_sci.setStyleFore(QsciScintillaBase::STYLE_DEFAULT, text);
    // Offset 0 sets styles 0 and 1, offset 2 their twins 2 and 3, which must never look different.
    for (const int offset : { 0, kTwinOffset }) {
        m_sci.setStyleFore(kTextStyle + offset, text);
        m_sci.setStyleFore(kTagStyle + offset, tag);
    }
}

void StyleTable::setFont(const RichTextFont &font)
{
    m_font = font;
    applyFontTo(QsciScintillaBase::STYLE_DEFAULT);
    for (int style = kTextStyle; style < kFirstFreeStyle; ++style)
        applyFontTo(style);
    // Pasted styles are applied again too, as one without a font name falls back to the editor's.
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it)
        applyKey(it.key(), it.value());
}

void StyleTable::setBackColor(Color color)
{
    // Remembered for allocate, which gives it to styles made later.
    m_backColor = color;
    m_sci.setStyleBack(QsciScintillaBase::STYLE_DEFAULT, color);
    for (int style = kTextStyle; style < kFirstFreeStyle; ++style)
        m_sci.setStyleBack(style, color);
    for (const int style : std::as_const(m_styles))
        m_sci.setStyleBack(style, color);
}

int StyleTable::styleFor(Color color)
{
    if (color == m_textColor)
        return kTextStyle;
    if (color == m_tagColor)
        return kTagStyle;
    return styleFor(Key { color, std::nullopt });
}

int StyleTable::styleFor(const RtfCharFormat &format)
{
    // The color moves into the key and strike-through is dropped, or formats that look alike as
    // styles would compare unequal and take a number each.
    RtfCharFormat font = format;
    font.color.reset();
    font.strike = false;
    return styleFor(Key { format.color.value_or(m_textColor), font });
}

int StyleTable::styleFor(const Key &key)
{
    int style;
    if (const auto found = m_styles.constFind(key); found != m_styles.cend())
        style = *found;
    else
        style = allocate(key);
    // A scan can't see this style in the text until the caller has applied it, so it is held back
    // from freeing until settle().
    m_recent.insert(style);
    return style;
}

std::optional<StyleTable::Key> StyleTable::keyOf(int style) const
{
    if (style < 0 || style >= int(m_keys.size()))
        return std::nullopt;
    return m_keys[style];
}

QByteArray StyleTable::stylesOf(long start, long length) const
{
    // Scintilla writes a character byte and a style byte for each position, then two zero bytes: 3
    // bytes of text need 8, with the styles at 1, 3 and 5.
    QByteArray styled(2 * length + 2, Qt::Uninitialized);
    m_sci.styledText(start, start + length, styled.data());
    QByteArray styles(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        styles[i] = styled[2 * i + 1];
    for (const auto &[from, to] : m_deferred.pendingWithin(start, start + length))
        std::fill(styles.begin() + (from - start), styles.begin() + (to - start), char(kTextStyle));
    return styles;
}

void StyleTable::settle()
{
    m_recent.clear();
    // Styles that m_recent held back may be free now, so another scan is worth its cost.
    m_exhausted = false;
}

int StyleTable::allocate(const Key &key)
{
    // The scan runs only when both cheaper sources are used up. A key that gets its nearest style
    // is not stored, so a later call can still allocate it.
    if (m_free.isEmpty() && m_nextNumber > QsciScintillaBase::STYLE_MAX
        && (m_exhausted || !freeUnused()))
        return nearest(key);
    int style;
    if (!m_free.isEmpty()) {
        style = m_free.takeLast();
    } else {
        style = m_nextNumber++;
        // Styles 32 to 39 are Scintilla's own (default, line numbers, ...).
        if (style == QsciScintillaBase::STYLE_DEFAULT) {
            // From 32 the count jumps to 40 and goes on at 41, so 4 to 31 and 40 to 255 can be
            // allocated.
            style = QsciScintillaBase::STYLE_LASTPREDEFINED + 1;
            m_nextNumber = style + 1;
        }
    }
    m_styles.insert(key, style);
    m_keys[style] = key;
    m_sci.setStyleFore(style, key.color);
    m_sci.setStyleBack(style, m_backColor);
    applyKey(key, style);
    return style;
}

bool StyleTable::freeUnused()
{
    std::bitset<256> used;
    // The twins are never freed: they are in use wherever 0 and 1 are.
    for (int style = kTextStyle; style < kFirstFreeStyle; ++style)
        used.set(style);
    used.set(m_kept);
    for (const int style : std::as_const(m_recent))
        used.set(style);
    // Reading in slices bounds the buffers of stylesOf, which take about three bytes for each byte
    // of text.
    const long length = m_sci.length();
    for (long from = 0; from < length; from += kScanSlice) {
        for (const char style : stylesOf(from, std::min(kScanSlice, length - from)))
            used.set(uchar(style));
    }
    bool freed = false;
    for (int style = 0; style < int(m_keys.size()); ++style) {
        if (!m_keys[style] || used.test(style))
            continue;
        // The hash entry goes first, as its key is read from the slot that the next line empties.
        m_styles.remove(*m_keys[style]);
        m_keys[style].reset();
        m_free.append(style);
        freed = true;
    }
    m_exhausted = !freed;
    return freed;
}

// The kept style closest in color; among equals, the one whose font differs
// least.
int StyleTable::nearest(const Key &key) const
{
    const auto cost = [&](const Key &candidate) {
        const RtfCharFormat want = key.pasted.value_or(RtfCharFormat {});
        const RtfCharFormat have = candidate.pasted.value_or(RtfCharFormat {});
        const int fontDifferences = int(key.pasted.has_value() != candidate.pasted.has_value())
            + int(want.fontName != have.fontName) + int(want.halfPoints != have.halfPoints)
            + int(want.bold != have.bold) + int(want.italic != have.italic)
            + int(want.underline != have.underline);
        // The font differences add up to 6 at most, so the factor 8 lets even a color distance of
        // 1 outweigh them all.
        return qint64(colorDistance(key.color, candidate.color)) * 8 + fontDifferences;
    };
    int best = kTextStyle;
    qint64 bestCost = cost(Key { m_textColor, std::nullopt });
    if (const qint64 tagCost = cost(Key { m_tagColor, std::nullopt }); tagCost < bestCost) {
        best = kTagStyle;
        bestCost = tagCost;
    }
    // Only a strictly lower cost wins, so on a tie the text style goes before the tag style, and
    // both before allocated ones.
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
        if (const qint64 c = cost(it.key()); c < bestCost) {
            best = it.value();
            bestCost = c;
        }
    }
    return best;
}

void StyleTable::applyFontTo(int style)
{
    m_sci.setStyleFont(style, m_font.Name.toUtf8());
    // Scintilla takes hundredths of a point: 10.5 becomes 1050. A size of zero or less leaves the
    // style's size as it was.
    if (m_font.Size > 0)
        m_sci.setStyleSizeFractional(
            style, long(qRound(m_font.Size * int(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER))));
    m_sci.setStyleBold(style, m_font.Bold);
    m_sci.setStyleItalic(style, m_font.Italic);
    m_sci.setStyleUnderline(style, m_font.Underline);
}

void StyleTable::applyKey(const Key &key, int style)
{
    if (!key.pasted) {
        applyFontTo(style);
        return;
    }
    const RtfCharFormat &format = *key.pasted;
    const QString name = format.fontName.isEmpty() ? m_font.Name : format.fontName;
    m_sci.setStyleFont(style, name.toUtf8());
    // Half-points to hundredths of a point: 21 * 100 / 2 = 1050, which is 10.5 points.
    m_sci.setStyleSizeFractional(
        style, long(format.halfPoints * int(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER) / 2));
    m_sci.setStyleBold(style, format.bold);
    m_sci.setStyleItalic(style, format.italic);
    m_sci.setStyleUnderline(style, format.underline);
}
