/*
 * Finds the first <meta> tag that declares a charset and maps the name to an encoding.
 * firstDeclaredName() walks the bytes from one '<' to the next and runs the expression on one tag
 * at a time; metaCharset() then compares the name in lower case.
 */
#include "MetaCharset.h"

#include <QRegularExpression>

namespace {

// The declaration lies inside one <meta> tag, which no '>' interrupts: only
// such a tag, up to its '>', is made text for the expression, and a large
// page is never copied whole.
std::optional<QString> firstDeclaredName(QByteArrayView utf8)
{
    // [^>]*? lets other attributes come before charset, so the http-equiv form matches too. The \b
    // after meta turns away <metadata>, which passes the byte comparison below.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static constexpr QByteArrayView kMeta("meta");
    for (qsizetype open = utf8.indexOf('<'); open >= 0; open = utf8.indexOf('<', open + 1)) {
        // Near the end fewer than four bytes may be left: "<me" gives "me", which is not equal,
        // instead of a slice past the end.
        const QByteArrayView name
            = utf8.sliced(open + 1).first(std::min(kMeta.size(), utf8.size() - open - 1));
        if (name.compare(kMeta, Qt::CaseInsensitive) != 0)
            continue;
        // A tag never closed runs to the end of the text.
        const qsizetype close = utf8.indexOf('>', open);
        const qsizetype end = close < 0 ? utf8.size() : close + 1;
        const QRegularExpressionMatch match
            = meta.match(QString::fromUtf8(utf8.sliced(open, end - open)));
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace

std::optional<DocumentCodec::Encoding> metaCharset(QByteArrayView utf8)
{
    const std::optional<QString> declared = firstDeclaredName(utf8);
    if (!declared)
        return std::nullopt;
    const QString name = declared->toLower();
    if (name == u"utf-8" || name == u"utf8")
        return DocumentCodec::Encoding::Utf8;
    static const QStringList cp932Names { u"shift_jis"_qs,   u"shift-jis"_qs, u"sjis"_qs,
                                          u"x-sjis"_qs,      u"ms_kanji"_qs,  u"csshiftjis"_qs,
                                          u"windows-31j"_qs, u"cp932"_qs,     u"ms932"_qs };
    if (cp932Names.contains(name))
        return DocumentCodec::Encoding::Cp932;
    // The first declared name decides: an unknown one gives none, even if a later tag has a known
    // one.
    return std::nullopt;
}
