#pragma once

#include "SearchFold.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct SearchOptions
{
    bool matchCase = false;
    bool wholeWord = false;
    bool regex = false;
    bool widthInsensitive = false;
};

// A search over the editor's UTF-8 bytes, as they are: a literal text
// (folded on the fly where case or width does not count) or a regular
// expression (PCRE2, multiline, lines ending at CR LF, CR or LF). Every
// offset is a byte offset into the text searched.
class TextSearch
{
public:
    TextSearch(const QString &pattern, SearchOptions options);

    // For an invalid regular expression: the 1-based character where it fails; else none.
    std::optional<int> errorColumn() const { return m_errorColumn; }

    struct Match
    {
        qsizetype start = -1;
        qsizetype length = 0;
        // (start, length) of each group, groups[0] the whole match; start -1
        // for a group that took no part.
        QList<std::pair<qsizetype, qsizetype>> groups;
    };
    // TimedOut: a regular expression that backtracks without end was stopped.
    enum class Outcome { Found, NotFound, TimedOut };

    // Searches the UTF-8 text forward from byte from (the first match starting
    // at or after it) or backward (the last match ending at or before it); no
    // wrapping here.
    Outcome findForward(QByteArrayView utf8, qsizetype from, Match *match) const;
    Outcome findBackward(QByteArrayView utf8, qsizetype from, Match *match) const;
    // Every match, in order, for replace all and the marks; TimedOut stops early.
    Outcome findAll(QByteArrayView utf8, QList<Match> *matches) const;
    // The same as (start, length) of each match, without its groups: a
    // literal text is found with no allocation of its own for each match.
    Outcome findAllRanges(QByteArrayView utf8,
                          QList<std::pair<qsizetype, qsizetype>> *ranges) const;
    // The replacement text for a match: with regex, $0..$9 the groups and $$ a dollar sign.
    QByteArray replacementFor(QByteArrayView utf8, const Match &match,
                              const QString &replace) const;

private:
    struct Regex;
    // A match's first bytes, compared sixteen positions at a time: a byte
    // equals value once or-ed with its mask (0x20 takes both cases of a letter).
    struct Prefix
    {
        std::array<uchar, 3> value {};
        std::array<uchar, 3> mask {};
        int length = 0;
    };

    void prepareFolded();
    void compileRegex();

    qsizetype nextLiteral(const uchar *text, qsizetype size, qsizetype from, qsizetype *end) const;
    qsizetype nextFolded(const uchar *text, qsizetype size, qsizetype from, qsizetype *end) const;
    bool foldedMatchAt(const uchar *text, qsizetype size, qsizetype at, qsizetype *end) const;
    bool prefixAt(const uchar *text, qsizetype size, qsizetype at) const;
    // The first literal match at or after from that the options accept, or -1.
    qsizetype nextAcceptable(QByteArrayView utf8, qsizetype from, qsizetype *end) const;
    Outcome literalForward(QByteArrayView utf8, qsizetype from, Match *match) const;
    Outcome literalBackward(QByteArrayView utf8, qsizetype from, Match *match) const;
    bool acceptable(QByteArrayView utf8, qsizetype start, qsizetype end) const;

    QString m_pattern;
    SearchOptions m_options;
    SearchFold m_fold;
    QByteArray m_literal;
    std::vector<char32_t> m_folded;
    std::vector<Prefix> m_prefixes; // empty: the lead bytes alone
    std::array<bool, 256> m_leads {};
    std::shared_ptr<const Regex> m_regex;
    std::optional<int> m_errorColumn;
};
