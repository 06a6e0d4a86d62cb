/*
 * Maps RTF control words to the action a reader should take, with a character or code page number
 * where the action needs one. entries() builds the full list once; table() copies it once into a
 * fixed hash table with open addressing, and find() looks names up there. Both are built on first
 * use and do not change afterwards. A word that is not listed yields a default Keyword, so callers
 * need no separate test for "found".
 */
#include "RtfKeywords.h"

#include <array>
#include <cstring>

namespace {

using Action = RtfKeywords::Action;
using Keyword = RtfKeywords::Keyword;

// An empty name marks a free slot, so no keyword may have an empty name, and nothing can be
// removed without breaking the probe chains that run across its slot.
class KeywordTable
{
public:
    void insert(QByteArrayView name, Keyword keyword)
    {
        // Starts at the hash's slot and steps to the next free one, wrapping from 511 to 0. It
        // does not look for duplicates: a second entry of the same name would land further along,
        // and value() would keep finding the first.
        quint32 i = hash(name) & kMask;
        while (!m_slots[i].name.isEmpty())
            i = (i + 1) & kMask;
        m_slots[i] = { name, keyword };
    }

    Keyword value(QByteArrayView name) const
    {
        // Follows the same path as insert(), so a free slot proves the name is absent. The loop
        // has no other end for an unknown name, which is why the table must never be full.
        for (quint32 i = hash(name) & kMask;; i = (i + 1) & kMask) {
            const RtfKeywords::Entry &slot = m_slots[i];
            if (slot.name.isEmpty())
                return {};
            // Sizes are compared first, so memcmp stays within both names and "header" does not
            // match "headerl". The match is exact, case included.
            if (slot.name.size() == name.size()
                && std::memcmp(slot.name.data(), name.data(), name.size()) == 0)
                return slot.keyword;
        }
    }

private:
    // Must be a power of two, or the mask below would not reach every slot. It must also stay
    // larger than the number of entries, since insert() looks for a free slot without counting its
    // steps.
    static constexpr quint32 kSize = 512; // well over twice the keywords
    static constexpr quint32 kMask = kSize - 1;

    static quint32 hash(QByteArrayView name)
    {
        // Unsigned arithmetic wraps at 32 bits, as this hash expects. The cast to uchar keeps
        // bytes above 127 from being sign-extended where char is signed.
        quint32 h = 2166136261u; // FNV-1a
        for (const char c : name)
            h = (h ^ uchar(c)) * 16777619u;
        return h;
    }

    std::array<RtfKeywords::Entry, kSize> m_slots {};
};

const KeywordTable &table()
{
    // A static inside the function is set up at the first call, once even with several threads,
    // and does not depend on the order in which other files' globals are made.
    static const KeywordTable keywords = [] {
        KeywordTable t;
        for (const RtfKeywords::Entry &entry : RtfKeywords::entries())
            t.insert(entry.name, entry.keyword);
        return t;
    }();
    return keywords;
}

} // namespace

RtfKeywords::Keyword RtfKeywords::find(QByteArrayView name)
{
    return table().value(name);
}

// The names are views of string literals, which last as long as the program. An entry made from a
// temporary string would be left dangling here and in the hash table.
const std::vector<RtfKeywords::Entry> &RtfKeywords::entries()
{
    static const std::vector<Entry> all = [] {
        std::vector<Entry> list;
        const auto add = [&list](const char *name, Keyword keyword) {
            list.push_back({ QByteArrayView(name), keyword });
        };
        // Words that open groups holding something other than body text, such as styles, pictures,
        // headers and notes. "fldinst" is a field's instruction; "fldrslt", its visible result, is
        // deliberately absent, since listing it would lose text.
        for (const char *name : { "stylesheet",
                                  "info",
                                  "pict",
                                  "object",
                                  "header",
                                  "headerl",
                                  "headerr",
                                  "headerf",
                                  "footer",
                                  "footerl",
                                  "footerr",
                                  "footerf",
                                  "footnote",
                                  "fldinst",
                                  "listtable",
                                  "listoverridetable",
                                  "rsidtbl",
                                  "generator",
                                  "xmlnstbl",
                                  "themedata",
                                  "colorschememapping",
                                  "datastore",
                                  "latentstyles",
                                  "filetbl",
                                  "revtbl",
                                  "pgdsctbl",
                                  "annotation",
                                  "atnid",
                                  "atnauthor",
                                  "atndate",
                                  "atnref",
                                  "bkmkstart",
                                  "bkmkend",
                                  "template",
                                  "docvar",
                                  "userprops",
                                  "nonshppict",
                                  "xe",
                                  "tc",
                                  "txe",
                                  "rxe",
                                  "pn",
                                  "pntxta",
                                  "pntxtb",
                                  "ftnsep",
                                  "ftnsepc",
                                  "ftncn",
                                  "aftnsep",
                                  "aftnsepc",
                                  "aftncn",
                                  "falt",
                                  "panose",
                                  "fontemb",
                                  "fontfile",
                                  "objdata",
                                  "passwordhash" })
            add(name, { Action::SkipGroup });
        // Every underline style leads to the one Underline action, so the differences between
        // dashed, double and wavy lines are not kept.
        for (const char *name : { "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhair",
                                  "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash", "ulthdashd",
                                  "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave" })
            add(name, { Action::Underline });
        // Paragraph, line, section, page and table row ends all become a line feed.
        for (const char *name : { "par", "line", "sect", "page", "row", "nestrow" })
            add(name, { Action::Character, u'\n' });
        // Cell ends become tabs, so a table row reads as tab-separated text on one line.
        for (const char *name : { "tab", "cell", "nestcell" })
            add(name, { Action::Character, u'\t' });
        add("fonttbl", { Action::FontTable });
        add("colortbl", { Action::ColorTable });
        add("b", { Action::Bold });
        add("i", { Action::Italic });
        add("ulnone", { Action::UnderlineNone });
        add("strike", { Action::Strike });
        add("striked", { Action::Strike });
        add("plain", { Action::Plain });
        add("f", { Action::Font });
        add("fs", { Action::FontSize });
        // Three words share one action, while "rtlch" and "dbch" below have their own, so a reader
        // can tell which kind of script the following text belongs to.
        add("loch", { Action::LatinScript });
        add("hich", { Action::LatinScript });
        add("ltrch", { Action::LatinScript });
        add("rtlch", { Action::ComplexScript });
        add("dbch", { Action::DoubleByteScript });
        // The words with a leading "a" have actions apart from "f", "fs", "b" and "i", so
        // formatting meant for the associated font is not mixed up with the ordinary one.
        add("af", { Action::AssociatedFont });
        add("afs", { Action::AssociatedFontSize });
        add("ab", { Action::AssociatedBold });
        add("ai", { Action::AssociatedItalic });
        add("cf", { Action::ColorIndex });
        add("red", { Action::Red });
        add("green", { Action::Green });
        add("blue", { Action::Blue });
        add("fcharset", { Action::FontCharset });
        add("cpg", { Action::FontCodePage });
        add("deff", { Action::DefaultFont });
        // For this action the second value is a code page number, not a character: "ansi" gives
        // 1252 and "pc" gives 437. "ansicpg" below has none, because its page is the number
        // written after the word in the document.
        add("ansi", { Action::DocumentCodePage, 1252 });
        add("mac", { Action::DocumentCodePage, 10000 });
        add("pc", { Action::DocumentCodePage, 437 });
        add("pca", { Action::DocumentCodePage, 850 });
        add("ansicpg", { Action::AnsiCodePage });
        // These carry no value of their own either: the number that follows the word in the text
        // says which character, how many to skip, or how many raw bytes come next.
        add("u", { Action::Unicode });
        add("uc", { Action::UnicodeSkip });
        add("bin", { Action::Binary });
        // Punctuation and spaces that RTF spells as words. They are given as UTF-16 escapes, so
        // they do not depend on the encoding in which the source is read.
        add("emdash", { Action::Character, u'\u2014' });
        add("endash", { Action::Character, u'\u2013' });
        add("emspace", { Action::Character, u'\u2003' });
        add("enspace", { Action::Character, u'\u2002' });
        add("qmspace", { Action::Character, u'\u2005' });
        add("bullet", { Action::Character, u'\u2022' });
        add("lquote", { Action::Character, u'\u2018' });
        add("rquote", { Action::Character, u'\u2019' });
        add("ldblquote", { Action::Character, u'\u201C' });
        add("rdblquote", { Action::Character, u'\u201D' });
        return list;
    }();
    return all;
}
