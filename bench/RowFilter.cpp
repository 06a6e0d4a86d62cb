#include "RowFilter.h"

RowFilter::RowFilter(QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QLatin1String(kArgument));
    if (at < 0)
        return;
    if (at + 1 >= arguments.size()) {
        m_valid = false;
        return;
    }
    m_pattern = QRegularExpression(arguments.at(at + 1), QRegularExpression::CaseInsensitiveOption);
    m_valid = m_pattern.isValid();
    arguments.remove(at, 2);
}

bool RowFilter::wants(const QString &measurement) const
{
    return m_pattern.pattern().isEmpty() || m_pattern.match(measurement).hasMatch();
}
