/*
 * Reads and writes settings by key code: the code's entry in KeyCodeTable gives the section and
 * key that are handed to ProfileFile. Values that could not be stored sit in a static table, one
 * entry per settings file, which IniLookup asks before the file and which IniWrite fills on
 * failure and clears on success. The same entry remembers whether the user has been told, so
 * IniWrite throws at most once per file in a run.
 */
#include "Module1.h"

#include "AppDir.h"
#include "AppError.h"
#include "ProfileFile.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <utility>

namespace Module1 {

namespace {

const KeyCode *findKeyCode(QStringView code)
{
    const auto found = std::find_if(std::begin(KeyCodeTable), std::end(KeyCodeTable),
                                    [&](const KeyCode &entry) { return entry.code == code; });
    return found == std::end(KeyCodeTable) ? nullptr : found;
}

// True for empty text as well, which is how IniWrite comes to skip empty values.
bool isOnlySpaces(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

// What a settings file could not take in this run, by code, and whether the
// user has been told.
struct Unwritten
{
    QHash<QString, QString> values;
    bool told = false;
};

// Creates an empty entry on first use. Asking for another file may move the entries, so the
// reference must not be held across such a call.
Unwritten &unwrittenIn(const QString &file)
{
    static QHash<QString, Unwritten> files;
    return files[file];
}

QString withoutLeadingSpaces(const QString &value)
{
    const auto first = std::find_if(value.begin(), value.end(), [](QChar c) { return c != u' '; });
    return value.sliced(first - value.begin());
}

// The error's own sentence, without the path that the message names already.
QString reasonOf(const AppError &error, const QString &file)
{
    QString reason = error.description();
    reason.remove(AppError::where(file));
    return reason.trimmed();
}

} // namespace

QString IniRead(QStringView code)
{
    return IniLookup(code).value_or(QString());
}

std::optional<QString> IniLookup(QStringView code)
{
    const KeyCode *entry = findKeyCode(code);
    if (!entry)
        return std::nullopt;
    const QString file = AppDir::settingsFile();
    const QHash<QString, QString> &unwritten = unwrittenIn(file).values;
    // A kept value wins over the file, which may still hold the older one.
    const auto kept = unwritten.constFind(code.toString());
    const std::optional<QString> value = kept != unwritten.cend()
        ? std::optional<QString>(*kept)
        : ProfileFile::lookup(file, entry->section, entry->key);
    if (!value)
        return std::nullopt;
    // A value of nothing but spaces ends up empty yet present, which callers can tell from a
    // missing key.
    return withoutLeadingSpaces(TrimTail(*value));
}

QString PreparedValue(QStringView code)
{
    const KeyCode *entry = findKeyCode(code);
    return entry ? entry->prepared.toString() : QString();
}

void IniWrite(const QString &value, QStringView code)
{
    const KeyCode *entry = findKeyCode(code);
    if (!entry || isOnlySpaces(value))
        return;
    const QString file = AppDir::settingsFile();
    Unwritten &unwritten = unwrittenIn(file);
    try {
        ProfileFile::store(file, entry->section, entry->key, value);
        // A copy left here would go on hiding what the file now holds.
        unwritten.values.remove(code.toString());
    } catch (const AppError &error) {
        // Kept before the decision to throw, so IniRead gives the value back either way. The test
        // below stops at InvalidProcedureCall without touching told, so the first failure of the
        // file itself is still reported after one.
        unwritten.values.insert(code.toString(), value);
        // The file itself is fine: a name or tag set it cannot spell is
        // kept for the run without a word, as a value always was.
        if (error.number() == AppError::InvalidProcedureCall || std::exchange(unwritten.told, true))
            return;
        throw AppError(error.number(), QStringLiteral("Module1"),
                       QStringLiteral("設定ファイル %1 に書き込めません: %2 "
                                      "(今回の設定はこの実行中だけ有効です)")
                           .arg(QDir::toNativeSeparators(file), reasonOf(error, file)));
    }
}

void IniProblemTold()
{
    unwrittenIn(AppDir::settingsFile()).told = true;
}

void IniWriteAll(std::initializer_list<Setting> settings)
{
    // Held until the loop ends, so that one failing setting does not stop those after it.
    std::optional<AppError> failure;
    for (const Setting &setting : settings) {
        try {
            IniWrite(setting.value, setting.code);
        } catch (const AppError &error) {
            failure = error;
        }
    }
    if (failure)
        throw *failure;
}

QString TrimTail(const QString &text)
{
    const auto last = std::find_if(text.rbegin(), text.rend(),
                                   [](QChar c) { return c != u' ' && c != QChar::Null; });
    // The distance is the length to keep: 2 for "ab  ", 0 for text of only spaces.
    return text.first(text.rend() - last);
}

} // namespace Module1
