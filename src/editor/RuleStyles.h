#pragma once

#include <QtGlobal>
#include <array>
#include <vector>

class TagSet;

// The style of each byte of UTF-8 text by the tag rule: every byte of a tag
// character takes the tag style, every other byte the text style. ASCII tag
// characters are compared sixteen bytes at a time; a character of several
// bytes is decoded only where its first two bytes are those of one in the
// tag set.
class RuleStyles
{
public:
    RuleStyles(const TagSet &tags, char textStyle, char tagStyle);

    void write(const uchar *text, long length, char *styles) const;

private:
    // Two leading bytes, as a tag character of several bytes starts.
    struct Prefix
    {
        uchar lead;
        uchar second;
    };

    long writeAsciiVectors(const uchar *text, long length, char *styles) const;
    void markWideTags(const uchar *text, long length, char *styles) const;
    void markIfTag(const uchar *text, long at, long length, char *styles) const;
    bool startsWideTag(const uchar *bytes, long available) const;

    const TagSet &m_tags;
    char m_textStyle;
    char m_tagStyle;
    std::array<char, 0x100> m_byteStyles;
    std::vector<uchar> m_asciiTags;
    std::vector<Prefix> m_prefixes;
};
