#pragma once

#include <QByteArrayView>
#include <vector>

// The control words the RTF reader acts on, each with what it does.
// Looked up once per control word, millions of times for a large paste: a
// small open-addressing table over a cheap hash does it in a few
// nanoseconds, several times faster than a general-purpose hash.
class RtfKeywords
{
public:
    enum class Action : quint8 {
        Unknown,
        FontTable,
        ColorTable,
        SkipGroup,
        Bold,
        Italic,
        Underline,
        UnderlineNone,
        Strike,
        Plain,
        Font,
        FontSize,
        ColorIndex,
        LatinScript,
        ComplexScript,
        DoubleByteScript,
        AssociatedFont,
        AssociatedFontSize,
        AssociatedBold,
        AssociatedItalic,
        Red,
        Green,
        Blue,
        FontCharset,
        FontCodePage,
        DefaultFont,
        DocumentCodePage,
        AnsiCodePage,
        Unicode,
        UnicodeSkip,
        Binary,
        Character,
    };

    struct Keyword
    {
        Action action = Action::Unknown;
        // The character of Action::Character, or the code page of
        // Action::DocumentCodePage.
        char16_t value = 0;

        bool operator==(const Keyword &) const = default;
    };

    struct Entry
    {
        QByteArrayView name;
        Keyword keyword;
    };

    // The keyword a control word names: Action::Unknown for any other name.
    static Keyword find(QByteArrayView name);
    // Every control word the reader knows, with its keyword, as the table
    // is made from.
    static const std::vector<Entry> &entries();
};
