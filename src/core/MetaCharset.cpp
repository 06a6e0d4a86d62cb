#include "MetaCharset.h"

#include <QRegularExpression>

std::optional<DocumentCodec::Encoding> MetaCharset(QStringView text)
{
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = meta.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1).toLower();
    if (name == u"utf-8" || name == u"utf8")
        return DocumentCodec::Encoding::Utf8;
    static const QStringList cp932Names { u"shift_jis"_qs,   u"shift-jis"_qs, u"sjis"_qs,
                                          u"x-sjis"_qs,      u"ms_kanji"_qs,  u"csshiftjis"_qs,
                                          u"windows-31j"_qs, u"cp932"_qs,     u"ms932"_qs };
    if (cp932Names.contains(name))
        return DocumentCodec::Encoding::Cp932;
    return std::nullopt;
}
