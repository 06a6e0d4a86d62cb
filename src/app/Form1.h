#pragma once

#include "Color.h"
#include "CommonDialog.h"
#include "NativePath.h"
#include "TagRule.h"

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class Browser;
class BrowserPane;
class Document;
class LivePreviewWindow;
class QMenu;
class QPushButton;
class QToolBar;
class RecoveryKeeper;
class RichTextBox;
class SearchController;

// The main window: it owns the controls and the document, and hands each
// event to the subsystem that deals with it.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);

    // True while the document has no unsaved changes.
    bool RichTextChgFlg() const;
    Color TextColor = 0;
    Color TextTagColor = 0;
    QString TextTag;
    QString FileFilter;
    QString TmpFileName;

    // The path of the current document is the window's caption; empty when
    // there is none. The file itself goes by its own name, the document's:
    // the caption shows a name that is no UTF-8 with U+FFFD.
    QString DocumentPath() const;
    // Where the document's state lives and changes are told (see Document).
    Document &document() const { return *m_document; }

    // The tag rule everything colors by, made from TextColor, TextTagColor
    // and TextTag when the settings were last read.
    const TagRule &tagColoring() const { return *m_tagRule; }
    void SetColor(const int &StartPoint, const int &EndPoint);
    void RecolorAll();

    // Asks about unsaved changes: false to stop. Yes saves through the save
    // dialog (throwing its cancel error or the save's error), No lets the
    // changes go.
    bool AskSaveChanges(bool withFilter);

    // The toolbar's buttons by their 1-based index: open, save as, font,
    // settings, help; any other index does nothing.
    void Toolbar1_ButtonClick(int index);
    // Saves to the document's path without a dialog; save as when it has none.
    void Save();
    // Opens the file named on the command line as the open command would,
    // without its dialog; an error is reported as the command's would be.
    void OpenAtStart(const NativePath &path);
    // Offers back the text an earlier zelk left unsaved when it ended
    // without closing; a further such text is offered by a new zelk.
    void offerRecovery();
    // Opens the first local file of a drop as the open command would, its
    // question included, without its dialog.
    void openDropped(const QList<QUrl> &urls);

public slots:
    // "指定行へ移動" (Ctrl+G): the caret to the start of the line asked for.
    void goToLineCommand();
    // "ライブ プレビュー" (Ctrl+Alt+P): opens the live preview window where it
    // was last, or brings it to the front.
    void livePreviewCommand();

public:
    // The live preview window, once it has been opened.
    LivePreviewWindow *livePreviewWindow() const { return m_livePreview; }

public:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    QToolBar *Toolbar1;

private:
    BrowserPane *m_previewPane;

public:
    Browser *WebBrowser1;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command4;
    RichTextBox *RichTextBox1;
    CommonDialog CommonDialog1;
    CommonDialog CommonDialog2;
    CommonDialog CommonDialog3;
    CommonDialog HelpCommonDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    void Form_Unload(bool &Cancel);
    void RichTextBox1_KeyDown(int KeyCode, int Shift);

    void openCommand();
    void saveAsCommand();
    void fontCommand();
    void settingsCommand();
    void helpCommand();

    // The document's file, by its own name while the caption shows it.
    const NativePath &documentFile() const;
    // A name the save dialog gave: the document's own file when it is its caption.
    NativePath chosenFile(const QString &name) const;
    // Opens a file named without the open dialog, as the open command
    // would after its question.
    void openFile(const NativePath &path, bool unchangedBefore);
    // Opens a file named without the open dialog, its question first.
    void openAfterQuestion(const NativePath &path);
    void fillRecentFiles(QMenu *menu);
    void loadDocument(const NativePath &path, bool unchangedBefore);
    void saveDocument(const NativePath &path);
    void showStartPage();
    void whileEditorHidden(const std::function<void()> &work);
    void readColorSettings();
    void storeSettings();

    void createToolbar();
    void createRecentFilesMenu();
    void createShortcuts();
    QPushButton *createPictureButton(const QString &icon, const QString &accessibleName);
    qreal logicalDpi() const;

    Document *m_document;
    SearchController *m_search;
    RecoveryKeeper *m_keeper;
    LivePreviewWindow *m_livePreview = nullptr;
    std::shared_ptr<const TagRule> m_tagRule;
};
