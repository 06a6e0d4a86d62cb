#pragma once

#include <QString>

// A file of our own for a round trip through the disk: named by the file-name
// part of name alone, in folder, or under a unique name beside it when a
// file of that name is already there, so no file that was there is ever
// written over or removed. It is removed when the object goes.
class ScratchFile
{
public:
    // Throws AppError when the folder cannot take a new file.
    ScratchFile(const QString &folder, const QString &name);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    QString path() const { return m_path; }

    // The file-name part of a setting that may hold a folder (either
    // separator); fallback when it names no file.
    static QString fileNamePart(const QString &setting, const QString &fallback);

private:
    QString m_path;
};
