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
template<typename Parse> auto valueOf(const QString &code, Parse parse)
{
    if (const auto value = parse(Module1::IniRead(code)))
        return *value;
    return *parse(Module1::PreparedValue(code));
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

Color colorOf(const QString &code)
{
    return valueOf(code, ColorFromSetting);
}

bool booleanOf(const QString &code)
{
    return valueOf(code, BooleanFromSetting);
}

} // namespace

RichTextFont StoredSettings::Font()
{
    RichTextFont font;
    const QString name = Module1::IniRead(QStringLiteral("1"));
    const QString prepared = Module1::PreparedValue(QStringLiteral("1"));
    // Without the prepared font either, the system's fixed-pitch font: Qt's
    // own fallback is a proportional one.
    font.Name = FontExists(name) ? name
        : FontExists(prepared)   ? prepared
                                 : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    font.Size = valueOf(QStringLiteral("2"), FontSizeFromSetting);
    font.Bold = booleanOf(QStringLiteral("3"));
    font.Italic = booleanOf(QStringLiteral("4"));
    font.Strikethrough = booleanOf(QStringLiteral("5"));
    font.Underline = booleanOf(QStringLiteral("6"));
    return font;
}

Color StoredSettings::TextColor()
{
    return colorOf(QStringLiteral("21"));
}

Color StoredSettings::TagColor()
{
    return colorOf(QStringLiteral("22"));
}

Color StoredSettings::BackColor()
{
    return colorOf(QStringLiteral("24"));
}

QString StoredSettings::Tags()
{
    // A value the user wrote empty means no tag characters.
    return Module1::IniLookup(QStringLiteral("23"))
        .value_or(Module1::PreparedValue(QStringLiteral("23")));
}

QString StoredSettings::Filter()
{
    return valueOf(QStringLiteral("31"), nonEmpty);
}

QString StoredSettings::TmpFileName()
{
    return valueOf(QStringLiteral("32"),
                   [](const QString &text) { return nonEmpty(text.trimmed()); });
}

QString StoredSettings::problem()
{
    const QString file = AppDir::settingsFile();
    const FileCheck::Problem problem = FileCheck::problemOf(file);
    QString what;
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

QString StoredSettings::FileName()
{
    return Module1::IniRead(QStringLiteral("11"));
}
