#include "RuleColoredRtf.h"

#include "RtfMake.h"

#include <QRegularExpression>

namespace {

// The builder's header ends its font table here, just before the colors.
constexpr QByteArrayView kColorTable = R"(}}{\colortbl)";

} // namespace

bool isRuleColoredRtf(const QString &text, QByteArrayView rtf)
{
    static const QRegularExpression colorTable(
        uR"(^\{\\colortbl\\red(\d+)\\green(\d+)\\blue(\d+);\\red(\d+)\\green(\d+)\\blue(\d+);\})"_qs);
    const qsizetype at = rtf.indexOf(kColorTable);
    if (at < 0)
        return false;
    const QString table
        = QString::fromLatin1(rtf.sliced(at + 2, std::min<qsizetype>(rtf.size() - at - 2, 80)));
    const QRegularExpressionMatch match = colorTable.match(table);
    if (!match.hasMatch())
        return false;
    const auto color = [&](int first) {
        return colorFromRgb(match.captured(first).toInt(), match.captured(first + 1).toInt(),
                            match.captured(first + 2).toInt());
    };
    return IsRtfMakeOf(text, color(1), color(4), rtf);
}
