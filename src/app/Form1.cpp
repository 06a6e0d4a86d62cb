#include "Form1.h"

#include "AppDir.h"
#include "AppError.h"
#include "Browser.h"
#include "BrowserPane.h"
#include "BusyCursor.h"
#include "Clipboard.h"
#include "CommandGuard.h"
#include "ConvertClipboard.h"
#include "Document.h"
#include "DroppedFile.h"
#include "EditorLayout.h"
#include "FileCheck.h"
#include "FontSetting.h"
#include "Form2.h"
#include "GoToLineDialog.h"
#include "KeyCodes.h"
#include "LivePreviewWindow.h"
#include "MessageBox.h"
#include "Module1.h"
#include "PathFromLocation.h"
#include "PlaceInTwips.h"
#include "PreviewPage.h"
#include "RecentFiles.h"
#include "RecoveryKeeper.h"
#include "RecoveryOffer.h"
#include "RichTextBox.h"
#include "ScratchFile.h"
#include "SearchController.h"
#include "SetColor.h"
#include "StoredSettings.h"
#include "Twips.h"
#include "UserLists.h"

#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kClientWidth = 8850;
constexpr int kClientHeight = 5685;
constexpr int kToolbarHeight = 420;
constexpr int kToolButtonWidth = 345;
constexpr int kToolButtonHeight = 330;
const QString kDefaultTmpFileName = QStringLiteral("zelktmpfile.tmp");
const QString kHelpFile = QStringLiteral("zelk.hlp");
// Where the live preview window was, as Qt's saveGeometry() in base64.
const QString kLivePreviewPlace = QStringLiteral("livePreviewGeometry");
// A window's pixel buffers grow with its area: at 32767 x 32767 one takes
// 4 GiB, where the preview's software renderer has been seen to fail.
constexpr int kMaxWindowSide = 8192;

// The images are drawn on silver, which stands for transparent.
QIcon iconFromImage(const QString &path)
{
    QPixmap pixmap(path);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(0xC0, 0xC0, 0xC0)));
    return QIcon(pixmap);
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
    , Toolbar1(new QToolBar(this))
    , m_previewPane(new BrowserPane(this, [](QWidget *view) { return new PreviewPage(view); }))
    , WebBrowser1(m_previewPane->browser())
    , Command1(createPictureButton(QStringLiteral(":/icons/back.xpm"), QStringLiteral("戻る")))
    , Command2(createPictureButton(QStringLiteral(":/icons/current.xpm"),
                                   QStringLiteral("現在のファイルを表示")))
    , Command3(createPictureButton(QStringLiteral(":/icons/forward.xpm"), QStringLiteral("進む")))
    , Command4(createPictureButton(QStringLiteral(":/icons/edit.xpm"),
                                   QStringLiteral("表示中のページを編集")))
    , RichTextBox1(new RichTextBox(this))
    , CommonDialog1(this)
    , CommonDialog2(this)
    , CommonDialog3(this)
    , HelpCommonDialog(this)
    , m_document(new Document(*RichTextBox1, this))
    , m_search(new SearchController(*RichTextBox1, this))
    , m_keeper(new RecoveryKeeper(*m_document))
{
    setWindowIcon(iconFromImage(QStringLiteral(":/icons/settings.xpm")));
    connect(WebBrowser1, &Browser::pageSetUp, this, &Form1::showStartPage);
    createToolbar();
    createRecentFilesMenu();
    placeInTwips(m_previewPane->place(), 0, 420, 2235, 1785);
    placeInTwips(Command3, 330, 2280, 405, 495);
    placeInTwips(Command2, 810, 2280, 585, 555);
    placeInTwips(Command1, 1500, 2310, 405, 495);
    placeInTwips(Command4, 240, 3030, 1755, 435);
    placeInTwips(RichTextBox1, 2280, 420, 6555, 4965);
    resize(twipsToPixels(kClientWidth, logicalDpi()), twipsToPixels(kClientHeight, logicalDpi()));
    setMaximumSize(kMaxWindowSide, kMaxWindowSide);

    // Tab goes through the preview's buttons left to right, top to bottom.
    setTabOrder(Command3, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, Command4);
    createShortcuts();

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_document, &Document::replacedOrSaved, this,
            [this] { setWindowTitle(m_document->path().display()); });
    connect(m_document, &Document::replacedOrSaved, this, [this] {
        if (!m_document->path().isEmpty())
            RecentFiles::add(m_document->path());
    });
    connect(m_document, &Document::replacedOrSaved, this, [this] {
        if (m_livePreview)
            m_livePreview->showDocument(m_document->path());
    });
    connect(m_document, &Document::textChanged, this, [this] {
        if (m_livePreview)
            m_livePreview->textChanged();
    });
    // After the drop has ended: the question must not hold the drag's source.
    connect(RichTextBox1, &RichTextBox::filesDropped, this, &Form1::openDropped,
            Qt::QueuedConnection);
    connect(WebBrowser1, &Browser::filesDropped, this, &Form1::openDropped, Qt::QueuedConnection);
    connect(RichTextBox1, &RichTextBox::KeyDown, this, &Form1::RichTextBox1_KeyDown);
    connect(m_keeper, &RecoveryKeeper::writeFailed, this, [this](const QString &description) {
        MessageBox::show(this, QStringLiteral("復元用の記録を書き込めません。\n") + description,
                         MessageBox::OkOnly | MessageBox::Exclamation, QStringLiteral("zelk"));
    });
    RichTextBox1->setClipboardReader([](QClipboard::Mode mode, RichTextMime::Need need,
                                        const std::function<void(const QMimeData *)> &use) {
        const BusyCursor busy;
        Clipboard::read(mode, need, use);
    });
    Form_Load();
    RichTextBox1->setFocus();
}

QString Form1::DocumentPath() const
{
    return windowTitle();
}

const NativePath &Form1::documentFile() const
{
    return m_document->path();
}

bool Form1::RichTextChgFlg() const
{
    return !m_document->isModified();
}

NativePath Form1::chosenFile(const QString &name) const
{
    return name == DocumentPath() ? documentFile() : NativePath(name);
}

qreal Form1::logicalDpi() const
{
    return logicalDpiX();
}

QPushButton *Form1::createPictureButton(const QString &icon, const QString &accessibleName)
{
    auto *button = new QPushButton(this);
    button->setIcon(iconFromImage(icon));
    button->setIconSize(QSize(16, 16));
    button->setAccessibleName(accessibleName);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void Form1::createToolbar()
{
    struct ToolButton
    {
        const char *image;
        QString toolTip;
    };
    const ToolButton buttons[] = {
        { ":/icons/open.xpm", QStringLiteral("開く") },
        { ":/icons/save.xpm", QStringLiteral("保存") },
        { ":/icons/font.xpm", QStringLiteral("フォント") },
        { ":/icons/settings.xpm", QString() },
        { ":/icons/help.xpm", QStringLiteral("ヘルプ") },
    };
    const qreal dpi = logicalDpi();
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    for (int index = 1; const ToolButton &button : buttons) {
        QAction *action = Toolbar1->addAction(iconFromImage(QString::fromLatin1(button.image)), {});
        action->setToolTip(button.toolTip);
        connect(action, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
        ++index;
        Toolbar1->widgetForAction(action)->setFixedSize(twipsToPixels(kToolButtonWidth, dpi),
                                                        twipsToPixels(kToolButtonHeight, dpi));
    }
    Toolbar1->setGeometry(0, 0, width(), twipsToPixels(kToolbarHeight, dpi));
}

// Held down, the open button shows the files opened last; its click stays the open command.
void Form1::createRecentFilesMenu()
{
    auto *open = qobject_cast<QToolButton *>(Toolbar1->widgetForAction(Toolbar1->actions()[0]));
    auto *menu = new QMenu(u"最近使ったファイル"_qs, open);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        fillRecentFiles(menu);
    });
    open->setMenu(menu);
    open->setPopupMode(QToolButton::DelayedPopup);
}

void Form1::fillRecentFiles(QMenu *menu)
{
    RecentFiles::fill(menu, [this](const NativePath &path) {
        CommandGuard::run(this, [this, path] { openAfterQuestion(path); });
    });
}

void Form1::Form_Load()
{
    RichTextBox1->setFont(StoredSettings::font());
    CommonDialog1.FileName = StoredSettings::fileName();
    readColorSettings();
    FileFilter = StoredSettings::filter();
    TmpFileName = StoredSettings::tmpFileName();

    m_document->startNew();

    // Said once, when the window is there to say it over; a failed write of
    // the settings is then not said again.
    if (const QString problem = StoredSettings::problem(); !problem.isEmpty()) {
        Module1::IniProblemTold();
        QTimer::singleShot(0, this, [this, problem] {
            MessageBox::show(this, problem, MessageBox::OkOnly | MessageBox::Exclamation,
                             QStringLiteral("zelk"));
        });
    }
}

void Form1::showStartPage()
{
    const QString page = QDir(AppDir::path()).filePath(QStringLiteral("index.html"));
    const FileCheck::Problem problem = FileCheck::problemOf(page);
    if (problem == FileCheck::Problem::None)
        WebBrowser1->Navigate(page);
    else
        WebBrowser1->showNotice(QStringLiteral("スタート ページを表示できません"),
                                QStringLiteral("%1 (%2)").arg(FileCheck::describe(problem),
                                                              QDir::toNativeSeparators(page)));
}

void Form1::readColorSettings()
{
    TextColor = StoredSettings::textColor();
    TextTagColor = StoredSettings::tagColor();
    TextTag = StoredSettings::tags();
    m_tagRule = std::make_shared<const TagRule>(TextColor, TextTagColor, TextTag);
    RichTextBox1->setBackColor(StoredSettings::backColor());
    setEditorTagRule(*RichTextBox1, m_tagRule);
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Toolbar1->resize(width(), Toolbar1->height());
    Form_Resize();
}

void Form1::Form_Resize()
{
    const qreal dpi = logicalDpi();
    const QSize outer = frameGeometry().size();
    const QRect place
        = EditorPlacement(pixelsToTwips(outer.width(), dpi), pixelsToTwips(outer.height(), dpi));
    RichTextBox1->Move(place.left(), place.top(), place.width(), place.height());
}

void Form1::SetColor(const int &StartPoint, const int &EndPoint)
{
    ::SetColor(*RichTextBox1, tagColoring(), StartPoint, EndPoint);
}

void Form1::RecolorAll()
{
    ::RecolorAll(*RichTextBox1, tagColoring());
}

// The V key converts a clipboard of plain text to our RTF, so that the
// paste that may follow brings the text in colored by the tag rule.
void Form1::RichTextBox1_KeyDown(int KeyCode, int Shift)
{
    if (KeyCode != kVirtualKeyV)
        return;
    // The conversion reads from the program that holds the clipboard, which
    // may be stopped or hung: what it does not hand over in time is not
    // converted. A typed v goes in first, and so do the keys after it while
    // the text is fetched.
    if (!(Shift & CtrlMask)) {
        Clipboard::whenRead(
            this, QClipboard::Clipboard, RichTextMime::Need::TextUnlessRtf,
            [this](const QMimeData *clipboard) { convertPlainClipboard(clipboard, m_tagRule); });
        return;
    }
    // The paste follows at once, in order with the keys after it; the
    // conversion fetches the copied text, megabytes of it perhaps.
    const BusyCursor busy;
    convertPlainClipboard(m_tagRule);
}

void Form1::createShortcuts()
{
    const QList<QAction *> toolbar = Toolbar1->actions();
    toolbar[0]->setShortcut(QKeySequence::Open);
    toolbar[1]->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    toolbar[4]->setShortcut(QKeySequence::HelpContents);
    auto *save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &Form1::Save);
    addAction(save);

    const auto addShortcut = [this](const QKeySequence &key, const std::function<void()> &command) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
    };
    addShortcut(Qt::CTRL | Qt::Key_F, [this] { m_search->showFind(); });
    addShortcut(Qt::CTRL | Qt::Key_H, [this] { m_search->showReplace(); });
    addShortcut(Qt::Key_F3, [this] { m_search->findNext(); });
    addShortcut(Qt::SHIFT | Qt::Key_F3, [this] { m_search->findPrevious(); });
    addShortcut(Qt::CTRL | Qt::Key_G, [this] { goToLineCommand(); });
    addShortcut(Qt::CTRL | Qt::ALT | Qt::Key_P, [this] { livePreviewCommand(); });
    EditorCommands commands;
    commands.find = [this] {
        m_search->showFind();
    };
    commands.replace = [this] {
        m_search->showReplace();
    };
    commands.goToLine = [this] {
        goToLineCommand();
    };
    commands.fillRecentFiles = [this](QMenu *menu) {
        fillRecentFiles(menu);
    };
    commands.livePreview = [this] {
        livePreviewCommand();
    };
    RichTextBox1->setEditorCommands(std::move(commands));
}

bool Form1::AskSaveChanges(bool withFilter)
{
    return m_document->askSaveChanges([this, withFilter] {
        CommonDialog3.CancelError = true;
        if (withFilter)
            CommonDialog3.Filter = FileFilter;
        CommonDialog3.FileName = DocumentPath();
        CommonDialog3.ShowSave();
        return chosenFile(CommonDialog3.FileName);
    });
}

void Form1::closeEvent(QCloseEvent *event)
{
    bool Cancel = false;
    Form_Unload(Cancel);
    if (Cancel)
        event->ignore();
    else
        event->accept();
}

void Form1::Form_Unload(bool &Cancel)
{
    // A failed save keeps the window open with its text, as a cancel does.
    bool closing = false;
    CommandGuard::run(this, [&] {
        if (!AskSaveChanges(false))
            return;
        storeSettings();
        closing = true;
    });
    Cancel = !closing;
    if (closing && m_livePreview)
        m_livePreview->close();
}

void Form1::storeSettings()
{
    const RichTextFont font = RichTextBox1->Font();
    // Said, and closing goes on: the settings are lost, the document is not.
    try {
        Module1::IniWriteAll(
            { { font.Name, Module1::kFontNameCode },
              { FontSizeToSetting(font.Size), Module1::kFontSizeCode },
              { BooleanToSetting(font.Bold), Module1::kFontBoldCode },
              { BooleanToSetting(font.Italic), Module1::kFontItalicCode },
              { BooleanToSetting(font.Strikethrough), Module1::kFontStrikethruCode },
              { BooleanToSetting(font.Underline), Module1::kFontUnderlineCode },
              { CommonDialog1.FileName, Module1::kFileNameCode } });
    } catch (const AppError &error) {
        MessageBox::show(this, error.description(), MessageBox::OkOnly | MessageBox::Exclamation,
                         QStringLiteral("zelk"));
    }
}

void Form1::Toolbar1_ButtonClick(int index)
{
    CommandGuard::run(this, [this, index] {
        switch (index) {
        case 1:
            openCommand();
            break;
        case 2:
            saveAsCommand();
            break;
        case 3:
            fontCommand();
            break;
        case 4:
            settingsCommand();
            break;
        case 5:
            helpCommand();
            break;
        default:
            break;
        }
    });
}

void Form1::Save()
{
    CommandGuard::run(this, [this] {
        if (DocumentPath().trimmed().isEmpty())
            saveAsCommand();
        else
            saveDocument(documentFile());
    });
}

void Form1::OpenAtStart(const NativePath &path)
{
    CommandGuard::run(this, [this, path] {
        // A restored text may be in the editor.
        const bool unchangedBefore = RichTextChgFlg();
        if (!AskSaveChanges(true))
            return;
        openFile(path, unchangedBefore);
    });
}

void Form1::offerRecovery()
{
    auto *offer = new RecoveryOffer(*m_document, *m_keeper, this);
    if (offer->offer([this] { RecolorAll(); }) && offer->othersWaiting())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void Form1::openDropped(const QList<QUrl> &urls)
{
    CommandGuard::run(this, [this, urls] {
        const NativePath path = FirstDroppedFile(urls);
        if (!path.isEmpty())
            openAfterQuestion(path);
    });
}

void Form1::openAfterQuestion(const NativePath &path)
{
    const bool unchangedBefore = RichTextChgFlg();
    if (!AskSaveChanges(true))
        return;
    openFile(path, unchangedBefore);
}

void Form1::goToLineCommand()
{
    GoToLineDialog dialog(RichTextBox1->lineCount(), RichTextBox1->caretLine(), this);
    if (dialog.exec() == QDialog::Accepted)
        RichTextBox1->goToLine(dialog.line());
}

void Form1::livePreviewCommand()
{
    if (!m_livePreview) {
        m_livePreview
            = new LivePreviewWindow([this] { return RichTextBox1->utf8().toByteArray(); }, this);
        m_livePreview->restoreGeometry(
            QByteArray::fromBase64(UserLists::value(kLivePreviewPlace).toLatin1()));
        m_livePreview->showDocument(m_document->path());
        connect(m_livePreview, &LivePreviewWindow::lineActivated, this, [this](int line) {
            activateWindow();
            raise();
            RichTextBox1->goToLine(line);
            RichTextBox1->setFocus();
        });
        connect(m_livePreview, &LivePreviewWindow::closing, this, [this] {
            UserLists::setValue(kLivePreviewPlace,
                                QString::fromLatin1(m_livePreview->saveGeometry().toBase64()));
        });
    }
    m_livePreview->show();
    m_livePreview->raise();
    m_livePreview->activateWindow();
}

void Form1::openFile(const NativePath &path, bool unchangedBefore)
{
    const NativePath file = path.absolute();
    loadDocument(file, unchangedBefore);
    CommonDialog1.FileName = file.display();
    WebBrowser1->Navigate(file);
}

void Form1::openCommand()
{
    const bool unchangedBefore = RichTextChgFlg();
    if (!AskSaveChanges(true))
        return;
    CommonDialog1.CancelError = true;
    CommonDialog1.Filter = FileFilter;
    CommonDialog1.ShowOpen();
    loadDocument(CommonDialog1.FileName, unchangedBefore);
    WebBrowser1->Navigate(CommonDialog1.FileName);
}

void Form1::saveAsCommand()
{
    CommonDialog3.CancelError = true;
    CommonDialog3.Filter = FileFilter;
    CommonDialog3.FileName = DocumentPath();
    CommonDialog3.ShowSave();
    saveDocument(chosenFile(CommonDialog3.FileName));
}

void Form1::fontCommand()
{
    CommonDialog2.CancelError = true;
    CommonDialog2.Flags = CommonDialog::ScreenFonts;
    RichTextFont font = RichTextBox1->Font();
    CommonDialog2.FontName = font.Name;
    CommonDialog2.FontSize = float(font.Size);
    CommonDialog2.FontBold = font.Bold;
    CommonDialog2.FontItalic = font.Italic;
    CommonDialog2.FontStrikethru = font.Strikethrough;
    CommonDialog2.FontUnderline = font.Underline;
    CommonDialog2.ShowFont();

    font.Name = CommonDialog2.FontName;
    font.Size = CommonDialog2.FontSize;
    font.Bold = CommonDialog2.FontBold;
    font.Italic = CommonDialog2.FontItalic;
    font.Strikethrough = CommonDialog2.FontStrikethru;
    font.Underline = CommonDialog2.FontUnderline;
    RichTextBox1->setFont(font);

    // The reload drops every earlier color and font run.
    whileEditorHidden([this] {
        const ScratchFile scratch(QFileInfo(AppDir::settingsFile()).absolutePath(),
                                  ScratchFile::fileNamePart(TmpFileName, kDefaultTmpFileName));
        m_document->reloadThrough(scratch.path());
        RecolorAll();
    });
}

void Form1::settingsCommand()
{
    {
        Form2 dialog(this);
        dialog.exec();
    }
    readColorSettings();
    reconvertClipboard(m_tagRule);
    whileEditorHidden([this] { RecolorAll(); });
}

void Form1::helpCommand()
{
    HelpCommonDialog.HelpFile = kHelpFile;
    HelpCommonDialog.HelpCommand = CommonDialog::HelpContents;
    HelpCommonDialog.ShowHelp();
}

void Form1::Command1_Click()
{
    CommandGuard::run(
        this, [this] { WebBrowser1->GoBack(); }, CommandGuard::OnError::Swallow);
}

void Form1::Command2_Click()
{
    CommandGuard::run(
        this,
        [this] {
            if (!DocumentPath().trimmed().isEmpty())
                WebBrowser1->Navigate(documentFile());
        },
        CommandGuard::OnError::Swallow);
}

void Form1::Command3_Click()
{
    CommandGuard::run(
        this, [this] { WebBrowser1->GoForward(); }, CommandGuard::OnError::Swallow);
}

void Form1::Command4_Click()
{
    CommandGuard::run(this, [this] {
        // An address that is no local file is refused before anything is asked.
        const NativePath path = PathFromLocation(WebBrowser1->LocationURL());
        const bool unchangedBefore = RichTextChgFlg();
        if (!AskSaveChanges(false))
            return;
        loadDocument(path, unchangedBefore);
    });
}

void Form1::loadDocument(const NativePath &path, bool unchangedBefore)
{
    try {
        whileEditorHidden([&] {
            m_document->load(path);
            RecolorAll();
        });
    } catch (const AppError &) {
        // A failed load leaves the document as it was, its flag included.
        m_document->setModified(!unchangedBefore);
        throw;
    }
}

void Form1::saveDocument(const NativePath &path)
{
    m_document->save(path, Document::SaveAs::DocumentsFile);
    WebBrowser1->Navigate(path);
    RichTextBox1->setFocus();
}

void Form1::whileEditorHidden(const std::function<void()> &work)
{
    const BusyCursor busy;
    RichTextBox1->setVisible(false);
    // Shown again however the work ends.
    const auto showAgain = qScopeGuard([this] {
        RichTextBox1->setVisible(true);
        RichTextBox1->setFocus();
    });
    work();
}
