#include "Module1.h"

#include "AppDir.h"
#include "ProfileFile.h"

#include <algorithm>

namespace Module1 {

namespace {

const KeyCode *findKeyCode(QStringView code)
{
    const auto found = std::find_if(std::begin(KeyCodeTable), std::end(KeyCodeTable),
                                    [&](const KeyCode &entry) { return entry.code == code; });
    return found == std::end(KeyCodeTable) ? nullptr : found;
}

bool isOnlySpaces(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

} // namespace

QString IniRead(const QString &code)
{
    const KeyCode *entry = findKeyCode(code);
    if (!entry)
        return {};
    const QString value
        = TrimTail(ProfileFile::read(AppDir::settingsFile(), entry->section, entry->key));
    const auto first = std::find_if(value.begin(), value.end(), [](QChar c) { return c != u' '; });
    return value.sliced(first - value.begin());
}

QString PreparedValue(const QString &code)
{
    const KeyCode *entry = findKeyCode(code);
    return entry ? entry->prepared.toString() : QString();
}

void IniWrite(const QString &value, const QString &code)
{
    const KeyCode *entry = findKeyCode(code);
    if (!entry || isOnlySpaces(value))
        return;
    ProfileFile::write(AppDir::settingsFile(), entry->section, entry->key, value);
}

QString TrimTail(const QString &text)
{
    const auto last = std::find_if(text.rbegin(), text.rend(),
                                   [](QChar c) { return c != u' ' && c != QChar::Null; });
    return text.first(text.rend() - last);
}

} // namespace Module1
