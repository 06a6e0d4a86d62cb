#pragma once

#include "Color.h"
#include "Cp932.h"

#include <QByteArray>
#include <QString>

// The colors and tag set the tests' settings files hold, and the files.
namespace TestSettings {

constexpr Color kText = 0x000080;
constexpr Color kTag = 0xFF0000;
inline const QString kTags = u"<>/="_qs;

// The [TextColor] section with those colors and tags (code page 932).
inline QByteArray textColor(const QString &tags = kTags)
{
    return "[TextColor]\r\ntxt=" + QByteArray::number(kText) + "\r\nTag=" + QByteArray::number(kTag)
        + "\r\nTags=" + Cp932::encode(tags) + "\r\n";
}

// A whole settings file: a font, those colors on white, an HTML filter and
// the scratch file's name.
inline QByteArray whole()
{
    return Cp932::encode(
               u"[RtxtCaption]\r\nFontName=IPAGothic\r\nFontSize=10.5\r\nFontBold=False\r\n"
               "FontItalic=False\r\nFontStrikethru=False\r\nFontUnderline=False\r\n"
               "[DataFile]\r\nFilename=\r\n"_qs)
        + textColor() + "Back=16777215\r\n"
        + Cp932::encode(
               u"[Sys]\r\nFilter=HTML|*.htm;*.html|すべて|*.*\r\nTmpFileName=scratch.tmp\r\n"_qs);
}

} // namespace TestSettings
