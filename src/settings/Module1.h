#pragma once

#include <QString>
#include <initializer_list>
#include <optional>

// The settings store: every setting is asked for by a short key code, which
// KeyCodeTable maps to a section and key of the settings file. Every call
// goes to the file; only what could not be written to it is kept in memory,
// for the rest of the run.
namespace Module1 {

struct KeyCode
{
    QStringView code;
    QStringView section;
    QStringView key;
    // The value of the prepared zelk.ini, compiled in so that it holds even
    // when that file is missing or broken.
    QStringView prepared;
};

// The key codes, by the setting each one stands for.
inline constexpr QStringView kFontNameCode = u"1";
inline constexpr QStringView kFontSizeCode = u"2";
inline constexpr QStringView kFontBoldCode = u"3";
inline constexpr QStringView kFontItalicCode = u"4";
inline constexpr QStringView kFontStrikethruCode = u"5";
inline constexpr QStringView kFontUnderlineCode = u"6";
inline constexpr QStringView kFileNameCode = u"11";
inline constexpr QStringView kTextColorCode = u"21";
inline constexpr QStringView kTagColorCode = u"22";
inline constexpr QStringView kTagsCode = u"23";
inline constexpr QStringView kBackColorCode = u"24";
inline constexpr QStringView kFilterCode = u"31";
inline constexpr QStringView kTmpFileNameCode = u"32";

inline constexpr KeyCode KeyCodeTable[] = {
    { kFontNameCode, u"RtxtCaption", u"FontName", u"ＭＳ ゴシック" },
    { kFontSizeCode, u"RtxtCaption", u"FontSize", u"10.5" },
    { kFontBoldCode, u"RtxtCaption", u"FontBold", u"False" },
    { kFontItalicCode, u"RtxtCaption", u"FontItalic", u"False" },
    { kFontStrikethruCode, u"RtxtCaption", u"FontStrikethru", u"False" },
    { kFontUnderlineCode, u"RtxtCaption", u"FontUnderline", u"False" },
    { kFileNameCode, u"DataFile", u"Filename", u"" },
    { kTextColorCode, u"TextColor", u"txt", u"0" },
    { kTagColorCode, u"TextColor", u"Tag", u"16711680" },
    { kTagsCode, u"TextColor", u"Tags", u"<>/=\"'&;" },
    { kBackColorCode, u"TextColor", u"Back", u"16777215" },
    { kFilterCode, u"Sys", u"Filter",
      u"HTML ファイル (*.htm;*.html)|*.htm;*.html|テキスト ファイル (*.txt)|*.txt|"
      u"すべてのファイル (*.*)|*.*" },
    { kTmpFileNameCode, u"Sys", u"TmpFileName", u"zelktmpfile.tmp" },
};

// The value stored under code, whole, without surrounding spaces; "" when
// the file, section or key is missing, or the code is not in KeyCodeTable.
QString IniRead(QStringView code);
// IniRead's value; nothing where the file, section or key is missing (or the
// key's line has no "="), so that a value written empty can be told apart.
std::optional<QString> IniLookup(QStringView code);

// The prepared value of code; "" for a code not in KeyCodeTable.
QString PreparedValue(QStringView code);

// Stores value exactly as given, unless it is empty or only spaces, so an
// empty value never erases a stored one; codes not in KeyCodeTable are
// ignored. A value the settings file cannot take (a full disk, a read-only
// folder, a character code page 932 lacks) is kept for this run instead, so
// IniRead gives it back; the first failure of the file itself in the run
// throws AppError, saying which file and why, and later ones are kept quietly.
void IniWrite(const QString &value, QStringView code);

struct Setting
{
    QString value;
    QStringView code;
};
// Counts as the failure said for this run: the user has been told already
// that the settings file cannot be read or kept.
void IniProblemTold();

// IniWrite of each setting in turn, all of them tried; then the failure, if
// one was to be said, is thrown.
void IniWriteAll(std::initializer_list<Setting> settings);

// text up to its last character that is neither a space nor NUL.
QString TrimTail(const QString &text);

} // namespace Module1
