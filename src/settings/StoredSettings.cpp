/*
 * Turns the setting texts of Module1 into typed values. Colors, styles, font size, filter and
 * temporary file name go through valueOf, which parses the stored text and falls back to the
 * prepared one; font name, tag characters and file name each have a rule of their own. No value is
 * cached, so each getter asks Module1 again.
 */
#include "StoredSettings.h"

#include "AppDir.h"
#include "ColorSetting.h"
#include "FileCheck.h"
#include "FontSetting.h"
#include "Module1.h"
#include "ProfileFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <optional>

namespace {

// The stored value of code through parse, or the prepared one's.
template<typename Parse> auto valueOf(QStringView code, Parse parse)
{
    // A missing key reads as "", which each parser used here rejects, so it takes the same way as
    // junk.
    if (const auto value = parse(Module1::IniRead(code)))
        return *value;
    // Dereferenced without a check: code must be in KeyCodeTable, and its prepared value must be
    // one that parse accepts.
    return *parse(Module1::PreparedValue(code));
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Color colorOf(QStringView code)
{
    return valueOf(code, ColorFromSetting);
}

bool booleanOf(QStringView code)
{
    return valueOf(code, BooleanFromSetting);
}

} // namespace

RichTextFont StoredSettings::font()
{
    RichTextFont font;
    const QString name = Module1::IniRead(Module1::kFontNameCode);
    const QString prepared = Module1::PreparedValue(Module1::kFontNameCode);
    // Without the prepared font either, the system's fixed-pitch font: Qt's
    // own fallback is a proportional one.
    font.Name = FontExists(name) ? name
        : FontExists(prepared)   ? prepared
                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    // A stored size of "0" is below kMinFontSize and gives the prepared 10.5, while the name and
    // styles keep their stored values.
    font.Size = valueOf(Module1::kFontSizeCode, FontSizeFromSetting);
    font.Bold = booleanOf(Module1::kFontBoldCode);
    font.Italic = booleanOf(Module1::kFontItalicCode);
    font.Strikethrough = booleanOf(Module1::kFontStrikethruCode);
    font.Underline = booleanOf(Module1::kFontUnderlineCode);
    return font;
}

Color StoredSettings::textColor()
{
    return colorOf(Module1::kTextColorCode);
}

Color StoredSettings::tagColor()
{
    return colorOf(Module1::kTagColorCode);
}

Color StoredSettings::backColor()
{
    return colorOf(Module1::kBackColorCode);
}

QString StoredSettings::tags()
{
    // A value the user wrote empty means no tag characters.
    return Module1::IniLookup(Module1::kTagsCode)
        .value_or(Module1::PreparedValue(Module1::kTagsCode));
}

QString StoredSettings::filter()
{
    return valueOf(Module1::kFilterCode, nonEmpty);
}

QString StoredSettings::tmpFileName()
{
    // Trimmed here too because IniRead strips only spaces and NULs at the ends, not a tab or a
    // full-width space.
    return valueOf(Module1::kTmpFileNameCode,
                   [](const QString &text) { return nonEmpty(text.trimmed()); });
}

QString StoredSettings::problem()
{
    const QString file = AppDir::settingsFile();
    const FileCheck::Problem problem = FileCheck::problemOf(file);
    QString what;
    // The size is looked at only when the file has no other problem, so a single reason is named.
    if (problem != FileCheck::Problem::None)
        what = FileCheck::describe(problem);
    else if (QFileInfo(file).size() > ProfileFile::kMaxSize)
        what = QStringLiteral("設定ファイルとしては大きすぎます (1 MiB 超)。");
    QString text;
    if (!what.isEmpty())
        text = QStringLiteral("設定ファイルを読めません: %1 (%2)\n既定の設定で起動します。")
                   .arg(what, QDir::toNativeSeparators(file));
    if (!AppDir::settingsKept())
        text += QStringLiteral("%1設定を保存できる場所がないため、変更した設定は保存されません。")
                    .arg(text.isEmpty() ? QString() : QStringLiteral("\n"));
    return text;
}

QString StoredSettings::fileName()
{
    // Needs no fallback: the prepared file name is empty, just as IniRead's answer for a missing
    // key is.
    return Module1::IniRead(Module1::kFileNameCode);
}
