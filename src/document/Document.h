#pragma once

#include "DocumentCodec.h"
#include "FileStamp.h"
#include "NativePath.h"
#include "RecoveryFile.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;
class RichTextBox;

// The document the editor holds: the file it belongs to, the form of that
// file's bytes (the encoding with its byte order mark, the line ending),
// the file as zelk last read or wrote it, and whether the text has changed
// since. Loading and saving go through here, so that these always agree: a
// failed load or save throws AppError and leaves every one of them, the
// text and the file as they were.
class Document : public QObject
{
    Q_OBJECT

public:
    // Whether the file a save writes becomes the document's own.
    enum class SaveAs { DocumentsFile, Copy };

    // Questions go to window.
    Document(RichTextBox &editor, QWidget *window);

    // Empty while the document has no file.
    const NativePath &path() const { return m_path; }
    // What the next save writes: the encoding the file was read or last
    // written in; for a new document, the charset its page declares, else
    // code page 932.
    DocumentCodec::Encoding encoding() const;
    DocumentCodec::LineEnding lineEnding() const { return m_lineEnding; }
    // True from any change of the text until the next load or save.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // An empty document without a file, in the platform's line ending.
    void startNew();
    void load(const NativePath &path);
    // Asks first, throwing the cancel error at No, when path is the
    // document's file and another program has changed it since. The busy
    // cursor shows while the file is written.
    void save(const NativePath &path, SaveAs saveAs);
    // Writes the text to scratchPath and loads it back, so that every color
    // and font run is gone; the encoding and the line ending stay, the text
    // counts as changed.
    void reloadThrough(const NativePath &scratchPath);
    // Asks about unsaved changes: false to stop. Yes saves to the file
    // chooseFile names (which may throw, its cancel error too) without
    // making it the document's; No lets the changes go.
    bool askSaveChanges(const std::function<NativePath()> &chooseFile);

    // The editor that holds the text, for a copy of it made a slice at a time.
    RichTextBox &editor() const { return m_editor; }
    // All that brings the document back after a crash, with utf8 as its text.
    RecoveryFile::Contents recoveryContents(QByteArray utf8) const;
    // Puts back a document kept against a crash: its text, file and form as
    // they were, counted as changed. Nothing is written.
    void restore(RecoveryFile::Contents contents);

signals:
    // The text was edited: every insertion and deletion, and each load,
    // which replaces it; style changes are no edits. What follows the text
    // as it is typed (a live preview, a recovery copy against a crash)
    // connects here.
    void textChanged();
    // The document is another one (loaded, or started new) or was written to
    // a file: path(), the file and isModified() may differ from before. A
    // recovery copy is no longer needed from here, a preview of the file
    // shows it anew.
    void replacedOrSaved();
    // The user chose to let the changes go: the text stays, unchanged from
    // now on.
    void changesDropped();

private:
    void confirmOverwrite(const NativePath &path) const;

    RichTextBox &m_editor;
    QWidget *m_window;
    NativePath m_path;
    // None for a new document, never loaded or saved.
    std::optional<DocumentCodec::Encoding> m_encoding;
    DocumentCodec::LineEnding m_lineEnding = DocumentCodec::platformLineEnding();
    // The file at path() as zelk last read or wrote it.
    std::optional<FileStamp> m_stamp;
    bool m_modified = false;
};
