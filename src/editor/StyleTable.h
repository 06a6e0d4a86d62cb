#pragma once

#include "Color.h"
#include "RichTextFont.h"
#include "RtfReader.h"
#include "ScintillaCalls.h"

#include <QHash>
#include <QSet>
#include <array>
#include <optional>

class DeferredColoring;

// Scintilla's style numbers and what each shows. Style 0 is the text color
// and style 1 the tag color, both in the editor font; styles 2 and 3 are
// their twins, alike in every attribute, which the editor alternates with
// them on long runs so that Scintilla measures short pieces; further styles are
// allocated on first use and found again by what they show. When every
// number is taken, the styles no character uses any more are freed for
// reuse; only when none is free does a format take its nearest style.
class StyleTable
{
public:
    // What a style shows: a color in the editor font, or, for pasted rich
    // text, a color in the run's own font, size and weight.
    struct Key
    {
        Color color = 0;
        std::optional<RtfCharFormat> pasted;

        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            if (!key.pasted)
                return qHashMulti(seed, key.color);
            const RtfCharFormat &f = *key.pasted;
            return qHashMulti(seed, key.color, f.fontName, f.halfPoints, f.bold, f.italic,
                              f.underline);
        }
    };

    static constexpr int kTextStyle = 0;
    static constexpr int kTagStyle = 1;
    static constexpr int kTwinOffset = 2;
    static constexpr int kFirstFreeStyle = 4;

    // A twin stands for its base style: 0 or 1.
    static constexpr int baseOf(int style)
    {
        return style >= kTwinOffset && style < kFirstFreeStyle ? style - kTwinOffset : style;
    }

    StyleTable(const QsciScintillaBase &editor, const DeferredColoring &deferred);

    void setColors(Color text, Color tag);
    void setFont(const RichTextFont &font);
    void setBackColor(Color color);

    int styleFor(Color color);
    // The color is the style's; strike-through is the editor's indicator.
    int styleFor(const RtfCharFormat &format);
    int styleFor(const Key &key);
    // What an allocated style shows; none for the two rule styles.
    std::optional<Key> keyOf(int style) const;
    bool hasAllocated() const { return !m_styles.isEmpty(); }
    // The style of every byte of [start, start + length); bytes the rule is
    // still to style read as the text style.
    QByteArray stylesOf(long start, long length) const;

    // A style that stays while no character has it yet: the insertion style.
    void keep(int style) { m_kept = style; }
    // The styles handed out since the last call now sit on characters (or
    // are no longer wanted): they may be freed again.
    void settle();

private:
    int allocate(const Key &key);
    bool freeUnused();
    int nearest(const Key &key) const;
    void applyFontTo(int style);
    void applyKey(const Key &key, int style);

    ScintillaCalls m_sci;
    const DeferredColoring &m_deferred;
    Color m_textColor = 0;
    Color m_tagColor = 0;
    Color m_backColor = 0xFFFFFF;
    RichTextFont m_font;
    QHash<Key, int> m_styles;
    std::array<std::optional<Key>, 256> m_keys;
    QList<int> m_free;
    int m_nextNumber;
    // Handed out but perhaps on no character yet.
    QSet<int> m_recent;
    int m_kept = kTextStyle;
    // A scan found nothing to free: no second one until settle().
    bool m_exhausted = false;
};
