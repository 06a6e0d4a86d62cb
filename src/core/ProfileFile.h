#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A profile (INI) file in code page 932, read and written by the rules of
// the Windows profile functions, so that files users already have keep
// their meaning. Nothing is cached: every call reads the file.
//
// Reading: lines end at CR LF, LF or CR; "[name]" opens a section; section
// and key names match with ASCII letters folded only; spaces and tabs around
// names and values are dropped; one pair of matching quotes around a value
// is dropped; only the first section of a name and its first matching line
// count. There is no comment syntax: ";" and "#" lines are keys nobody asks
// for.
//
// Writing changes one line or inserts one or two, and leaves every other
// byte of the file as it was.
//
// A file larger than kMaxSize, a folder, a device or a named pipe, or a link
// that leads nowhere is no settings file: it reads as missing and is never written.
class ProfileFile
{
public:
    // Far more than any settings file holds; reading a larger one at every
    // call would delay the start by seconds.
    static constexpr qint64 kMaxSize = qint64(1) << 20;

    // The value of key in section, or defaultValue when the file, the
    // section or the key is missing, or the key's line has no "=".
    static QString read(const QString &path, QStringView section, QStringView key,
                        const QString &defaultValue = {});
    // The same, with nothing where read() gives the default: a value written
    // empty is told from a missing one.
    static std::optional<QString> lookup(const QString &path, QStringView section, QStringView key);

    // Stores value under key in section, atomically; a missing file is
    // created. An existing key's line is rewritten as "Key=value" with the
    // key spelt as in the file. A new key goes after the section's last key
    // line (blank and ";"/"#" lines trailing the section stay below it); a
    // new section goes at the end of the file. Returns false, leaving the
    // file untouched, when the file cannot be read or written (missing
    // folder, no permission), or when value holds a line break or a
    // character code page 932 cannot hold.
    static bool write(const QString &path, QStringView section, QStringView key, QStringView value);
    // write(), throwing AppError where it returns false: the description says
    // why (the failing call's reason, or the character that cannot be stored,
    // under InvalidProcedureCall).
    static void store(const QString &path, QStringView section, QStringView key, QStringView value);

    // The same two over the file's bytes.
    static QString readFrom(const QByteArray &bytes, QStringView section, QStringView key,
                            const QString &defaultValue = {});
    static std::optional<QString> lookupIn(const QByteArray &bytes, QStringView section,
                                           QStringView key);
    // The bytes with value stored; none when the value cannot be stored.
    static std::optional<QByteArray> writtenTo(const QByteArray &bytes, QStringView section,
                                               QStringView key, QStringView value);

    // The bytes of the file; empty when it does not exist, none when it
    // cannot be read or is no settings file.
    static std::optional<QByteArray> bytesOf(const QString &path);
};
