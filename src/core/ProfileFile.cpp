#include "ProfileFile.h"

#include "AppError.h"
#include "AtomicFile.h"
#include "CodePoint.h"
#include "Cp932.h"
#include "FileCheck.h"
#include "RegularFile.h"

#include <QList>
#include <algorithm>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// One line of the file as its bytes, and the bytes that end it: CR LF, LF,
// CR, or nothing for a last line without an ending.
struct Line
{
    QByteArray text;
    QByteArray ending;
};

using Lines = QList<Line>;

// CR and LF are below 0x40, the lowest trail byte of code page 932, so they
// can be looked for in the bytes directly.
Lines splitLines(const QByteArray &bytes)
{
    Lines lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        const bool crLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        const qsizetype endingSize = crLf ? 2 : 1;
        lines.append({ bytes.mid(start, i - start), bytes.mid(i, endingSize) });
        i += endingSize - 1;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append({ bytes.mid(start), {} });
    return lines;
}

QByteArray joinLines(const Lines &lines)
{
    QByteArray bytes;
    for (const Line &line : lines)
        bytes += line.text + line.ending;
    return bytes;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs: the full-width space belongs to the text.
QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

QStringView unquoted(QStringView value)
{
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front();
    return quoted ? value.sliced(1, value.size() - 2) : value;
}

// ASCII letters fold, nothing else does: full-width letters keep their case.
bool sameName(QStringView a, QStringView b)
{
    const auto fold = [](QChar c) {
        return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 0x20) : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](QChar x, QChar y) { return fold(x) == fold(y); });
}

// What one line says: nothing, the start of a section, or a key, with a
// value when the line has an "=".
struct Entry
{
    enum class Kind { Blank, Section, Key };
    Kind kind = Kind::Blank;
    QString name;
    std::optional<QString> value;
};

// The line is decoded before it is parsed, so that the trail byte of a
// double-byte character is never taken for "[" or "]" or a letter.
Entry parse(const QByteArray &line)
{
    const QString decoded = Cp932::decode(line);
    const QStringView text = trimmed(decoded);
    if (text.isEmpty())
        return {};
    if (text.front() == u'[') {
        const qsizetype close = text.lastIndexOf(u']');
        if (close > 0)
            return { Entry::Kind::Section, trimmed(text.sliced(1, close - 1)).toString(), {} };
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return { Entry::Kind::Key, text.toString(), {} };
    return { Entry::Kind::Key, trimmed(text.first(equals)).toString(),
             unquoted(trimmed(text.sliced(equals + 1))).toString() };
}

bool looksLikeComment(const Entry &entry)
{
    return entry.name.startsWith(u';') || entry.name.startsWith(u'#');
}

// Where a key stands in the first section of its name.
struct Position
{
    qsizetype section = -1;
    qsizetype key = -1;
    // The section's last line that is neither blank nor a comment, or its
    // header: a new key goes after it.
    qsizetype lastKey = -1;
};

Position locate(const Lines &lines, QStringView section, QStringView key)
{
    Position at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Entry entry = parse(lines[i].text);
        if (entry.kind == Entry::Kind::Section) {
            if (at.section >= 0)
                break;
            if (sameName(entry.name, section))
                at.section = at.lastKey = i;
        } else if (at.section >= 0 && entry.kind == Entry::Kind::Key) {
            if (sameName(entry.name, key)) {
                at.key = i;
                break;
            }
            if (!looksLikeComment(entry))
                at.lastKey = i;
        }
    }
    return at;
}

const QString kSource = QStringLiteral("ProfileFile");

AppError tooLarge(const QString &path)
{
    return { AppError::PathFileAccess, kSource,
             QStringLiteral("設定ファイルとしては大きすぎます (1 MiB 超)。")
                 + AppError::where(path) };
}

// The bytes of the file; empty when it does not exist. Throws AppError,
// saying why, when it cannot be read or is no settings file.
QByteArray settingsBytes(const QString &path)
{
    const FileCheck::Problem problem = FileCheck::problemOf(path);
    if (problem == FileCheck::Problem::Missing)
        return {};
    // Refused as a document would be, with the same reason.
    if (problem != FileCheck::Problem::None)
        throw FileCheck::errorOf(problem, path, kSource);
    RegularFile file(path, kSource);
    if (file.size() > ProfileFile::kMaxSize)
        throw tooLarge(path);
    // A byte more than the file says it has tells a file that grew.
    QByteArray bytes(qsizetype(file.size()) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (const qsizetype count = file.read(bytes.data() + size, bytes.size() - size)) {
        size += count;
        if (size > ProfileFile::kMaxSize)
            throw tooLarge(path);
        if (size == bytes.size())
            bytes.resize(std::min<qsizetype>(size * 2, ProfileFile::kMaxSize + 1));
    }
    bytes.truncate(size);
    return bytes;
}

// A line break would split the entry, and a character the code page lacks
// would be stored as "?".
bool isStorable(QStringView text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !Cp932::firstUnencodable(text);
}

void checkStorable(QStringView text)
{
    if (text.contains(u'\r') || text.contains(u'\n'))
        throw AppError(AppError::InvalidProcedureCall, kSource,
                       QStringLiteral("改行を含む値は書き込めません。"));
    if (const std::optional<qsizetype> at = Cp932::firstUnencodable(text))
        throw AppError(AppError::InvalidProcedureCall, kSource,
                       QStringLiteral("文字「%1」は設定ファイルの文字コード (Shift_JIS) "
                                      "で書き込めません。")
                           .arg(text.sliced(*at, Character::at(text, *at).units)));
}

// The new line ends as the line before it does; a last line without an
// ending gets CR LF first.
void insertAfter(Lines &lines, qsizetype index, QByteArray text)
{
    Line &previous = lines[index];
    if (previous.ending.isEmpty())
        previous.ending = kCrLf;
    lines.insert(index + 1, { std::move(text), previous.ending });
}

} // namespace

std::optional<QByteArray> ProfileFile::bytesOf(const QString &path)
{
    try {
        return settingsBytes(path);
    } catch (const AppError &) {
        return std::nullopt;
    }
}

QString ProfileFile::read(const QString &path, QStringView section, QStringView key,
                          const QString &defaultValue)
{
    return lookup(path, section, key).value_or(defaultValue);
}

std::optional<QString> ProfileFile::lookup(const QString &path, QStringView section,
                                           QStringView key)
{
    return lookupIn(bytesOf(path).value_or(QByteArray()), section, key);
}

bool ProfileFile::write(const QString &path, QStringView section, QStringView key,
                        QStringView value)
{
    try {
        store(path, section, key, value);
        return true;
    } catch (const AppError &) {
        return false;
    }
}

void ProfileFile::store(const QString &path, QStringView section, QStringView key,
                        QStringView value)
{
    checkStorable(section);
    checkStorable(key);
    checkStorable(value);
    // Written through a link to the file it leads to, so a link to the
    // settings stays a link.
    AtomicFile::write(path, *writtenTo(settingsBytes(path), section, key, value), kSource);
}

QString ProfileFile::readFrom(const QByteArray &bytes, QStringView section, QStringView key,
                              const QString &defaultValue)
{
    return lookupIn(bytes, section, key).value_or(defaultValue);
}

std::optional<QString> ProfileFile::lookupIn(const QByteArray &bytes, QStringView section,
                                             QStringView key)
{
    const Lines lines = splitLines(bytes);
    const Position at = locate(lines, section, key);
    if (at.key < 0)
        return std::nullopt;
    return parse(lines[at.key].text).value;
}

std::optional<QByteArray> ProfileFile::writtenTo(const QByteArray &bytes, QStringView section,
                                                 QStringView key, QStringView value)
{
    if (!isStorable(section) || !isStorable(key) || !isStorable(value))
        return std::nullopt;

    Lines lines = splitLines(bytes);
    const Position at = locate(lines, section, key);
    const QByteArray encodedValue = Cp932::encode(value);
    if (at.key >= 0) {
        Line &line = lines[at.key];
        line.text = Cp932::encode(parse(line.text).name) + '=' + encodedValue;
    } else if (at.section >= 0) {
        insertAfter(lines, at.lastKey, Cp932::encode(key) + '=' + encodedValue);
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = kCrLf;
        lines.append({ '[' + Cp932::encode(section) + ']', kCrLf });
        lines.append({ Cp932::encode(key) + '=' + encodedValue, kCrLf });
    }
    return joinLines(lines);
}
