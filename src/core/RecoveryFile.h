#pragma once

#include "DocumentCodec.h"
#include "FileStamp.h"
#include "NativePath.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A copy of unsaved text kept against a crash, with what brings the
// document back as it was. The file is written whole or not at all, and
// carries its length and an end mark, so that a cut or foreign file is
// told from one of ours.
class RecoveryFile
{
public:
    struct Contents
    {
        // Empty for a document without a file.
        NativePath path;
        // None while a new document's encoding is still to be decided.
        std::optional<DocumentCodec::Encoding> encoding;
        DocumentCodec::LineEnding lineEnding = DocumentCodec::LineEnding::CrLf;
        // The document's file as zelk last read or wrote it.
        std::optional<FileStamp> stamp;
        QDateTime kept;
        // As the editor holds it: NUL characters and characters the
        // encoding cannot hold are the user's text too.
        QByteArray utf8;
    };

    // Where recovery files live.
    static QString folderPath();
    // The same, made (readable by the user alone) if needed; throws AppError
    // when it cannot be.
    static QString folder();
    // Where files no longer offered are set aside, made if needed.
    static QString setAsideFolder();
    // The suffix of every recovery file's name.
    static QString suffix();

    static QByteArray encode(const Contents &contents);
    // Throws AppError (InvalidProcedureCall) for bytes that are no whole
    // recovery file.
    static Contents decode(QByteArrayView bytes);

    // Puts the file in place, readable by the user alone, and on disk with
    // its folder entry before it returns. Throws AppError; a file already
    // there stays as it was.
    static void write(const QString &path, const Contents &contents);
    // Throws AppError: the file cannot be read, or is no whole recovery file.
    static Contents read(const QString &path);
    // Moves the file to the set-aside folder under a name with the date it
    // is set aside; returns the new path. Throws AppError when it cannot.
    static QString setAside(const QString &path);
};
