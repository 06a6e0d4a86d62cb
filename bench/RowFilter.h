#pragma once

#include <QRegularExpression>
#include <QStringList>

// Which rows of the table a run measures: "--rows REGEX" picks those whose
// measurement matches (case-insensitive); without it, all.
class RowFilter
{
public:
    static constexpr char kArgument[] = "--rows";

    // Takes the option and its pattern out of arguments; isValid() is
    // false when the pattern is missing or no regular expression.
    explicit RowFilter(QStringList &arguments);

    bool isValid() const { return m_valid; }
    bool wants(const QString &measurement) const;

private:
    QRegularExpression m_pattern;
    bool m_valid = true;
};
