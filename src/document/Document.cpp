/*
 * Keeps a document's path, encoding, line ending, file stamp and modified flag in step with the
 * text in the editor. Loading and saving update these fields only once the editor's own call has
 * returned, so an error thrown there leaves path, encoding and stamp as they were. The signal for
 * a replaced or saved document comes last, when its listeners can already read the new state.
 * Edits arrive through the editor's change signal, which sets the flag and is passed on.
 */
#include "Document.h"

#include "AppError.h"
#include "BusyCursor.h"
#include "MessageBox.h"
#include "MetaCharset.h"
#include "RichTextBox.h"

#include <QDir>
#include <QWidget>

Document::Document(RichTextBox &editor, QWidget *window)
    : QObject(window)
    , m_editor(editor)
    , m_window(window)
{
    connect(&m_editor, &RichTextBox::Change, this, [this] {
        m_modified = true;
        emit textChanged();
    });
}

DocumentCodec::Encoding Document::encoding() const
{
    if (m_encoding)
        return *m_encoding;
    return metaCharset(m_editor.utf8()).value_or(DocumentCodec::Encoding::Cp932);
}

void Document::startNew()
{
    m_editor.clear();
    m_lineEnding = DocumentCodec::platformLineEnding();
    m_editor.setLineEnding(m_lineEnding);
    m_path = {};
    m_encoding.reset();
    m_stamp.reset();
    m_modified = false;
    emit replacedOrSaved();
}

void Document::load(const NativePath &path)
{
    const DocumentFile::Format format = m_editor.LoadFile(path);
    m_path = path;
    m_encoding = format.encoding;
    m_lineEnding = format.lineEnding;
    m_stamp = FileStamp::of(path);
    // Must follow LoadFile: replacing the text counts as a change, so the handler connected in the
    // constructor sets the flag during the load.
    m_modified = false;
    emit replacedOrSaved();
}

void Document::save(const NativePath &path, SaveAs saveAs)
{
    confirmOverwrite(path);
    // Taken before the write, since for a new document it depends on the text. Once stored below,
    // a later edit of the page's charset no longer alters what a save writes.
    const DocumentCodec::Encoding encoding = this->encoding();
    {
        const BusyCursor busy;
        m_editor.SaveFile(path, encoding);
    }
    m_encoding = encoding;
    if (saveAs == SaveAs::DocumentsFile)
        m_path = path;
    // A copy leaves the stamp to the document's own file, unless it is that file.
    if (!m_path.isEmpty() && path.isSameFile(m_path))
        m_stamp = FileStamp::of(path);
    m_modified = false;
    emit replacedOrSaved();
}

void Document::confirmOverwrite(const NativePath &path) const
{
    // Only the document's own file: the save dialog asks about any other.
    if (!m_stamp || !path.isSameFile(m_path))
        return;
    const std::optional<FileStamp> now = FileStamp::of(path);
    if (!now || *now == *m_stamp)
        return;
    if (MessageBox::show(m_window,
                         QStringLiteral("%1\nは、開いた後にほかのプログラムで変更されています。"
                                        "上書きしますか?")
                             .arg(QDir::toNativeSeparators(path.display())),
                         MessageBox::YesNo | MessageBox::Exclamation, QStringLiteral("Vombrel"))
        != MessageBox::Yes)
        throw AppError(AppError::Cancelled, QStringLiteral("Document"), QString());
}

void Document::reloadThrough(const NativePath &scratchPath)
{
    // UTF-8 with its mark holds every character and is read back as such.
    m_editor.SaveFile(scratchPath, DocumentCodec::Encoding::Utf8Bom);
    // The returned format is ignored, so path, encoding and stamp go on describing the document's
    // file, not the scratch file.
    m_editor.LoadFile(scratchPath);
    m_editor.setLineEnding(m_lineEnding);
}

bool Document::askSaveChanges(const std::function<NativePath()> &chooseFile)
{
    if (!m_modified)
        return true;
    switch (MessageBox::show(m_window, QStringLiteral("内容がが変更されています、保存しますか"),
                             MessageBox::YesNoCancel | MessageBox::Question,
                             QStringLiteral("Vombrel"))) {
    case MessageBox::Yes:
        // If chooseFile or the save throws, the flag stays set and the caller gets no answer to go
        // on with.
        save(chooseFile(), SaveAs::Copy);
        return true;
    case MessageBox::No:
        m_modified = false;
        emit changesDropped();
        return true;
    default:
        return false;
    }
}

RecoveryFile::Contents Document::recoveryContents(QByteArray utf8) const
{
    // m_encoding goes in as it is, perhaps empty, and not as encoding(): a new document, once
    // restored, still takes its encoding from its text.
    return { m_path,         m_encoding, m_lineEnding, m_stamp, QDateTime::currentDateTime(),
             std::move(utf8) };
}

void Document::restore(RecoveryFile::Contents contents)
{
    m_editor.LoadText(std::move(contents.utf8), contents.lineEnding);
    m_path = contents.path;
    m_encoding = contents.encoding;
    m_lineEnding = contents.lineEnding;
    m_stamp = contents.stamp;
    // Set before the signal, because RecoveryKeeper reads the flag there: when set it keeps a
    // copy, when clear it removes the recovery file.
    m_modified = true;
    emit replacedOrSaved();
}
