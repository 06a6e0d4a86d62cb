#include "Form1.h"

#include "AppDir.h"
#include "Browser.h"
#include "ColorSetting.h"
#include "ConvertClipboard.h"
#include "EditorLayout.h"
#include "FontSetting.h"
#include "Module1.h"
#include "RichTextBox.h"
#include "SetColor.h"
#include "Twips.h"

#include <QAction>
#include <QBitmap>
#include <QDir>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kClientWidth = 8850;
constexpr int kClientHeight = 5685;
constexpr int kToolbarHeight = 420;
constexpr int kToolButtonWidth = 345;
constexpr int kToolButtonHeight = 330;
const QString kDefaultTmpFileName = QStringLiteral("zelktmpfile.tmp");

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
    , WebBrowser1(new Browser(this))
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
{
    setWindowIcon(iconFromImage(QStringLiteral(":/icons/settings.xpm")));
    createToolbar();
    placeAtDesign(WebBrowser1, 0, 420, 2235, 1785);
    placeAtDesign(Command3, 330, 2280, 405, 495);
    placeAtDesign(Command2, 810, 2280, 585, 555);
    placeAtDesign(Command1, 1500, 2310, 405, 495);
    placeAtDesign(Command4, 240, 3030, 1755, 435);
    placeAtDesign(RichTextBox1, 2280, 420, 6555, 4965);
    resize(twipsToPixels(kClientWidth, logicalDpi()), twipsToPixels(kClientHeight, logicalDpi()));

    connect(RichTextBox1, &RichTextBox::KeyDown, this, &Form1::RichTextBox1_KeyDown);
    connect(RichTextBox1, &RichTextBox::KeyPress, this, &Form1::RichTextBox1_KeyPress);
    // Undo and redo bring text back without its colors.
    connect(RichTextBox1, &RichTextBox::textRestored, this,
            [this](int start, int end) { SetColor(start, end - 1); });
    Form_Load();
}

QString Form1::DocumentPath() const
{
    return windowTitle();
}

void Form1::setDocumentPath(const QString &path)
{
    setWindowTitle(path);
}

qreal Form1::logicalDpi() const
{
    return logicalDpiX();
}

void Form1::placeAtDesign(QWidget *widget, int left, int top, int width, int height)
{
    const qreal dpi = logicalDpi();
    widget->setGeometry(twipsToPixels(left, dpi), twipsToPixels(top, dpi),
                        twipsToPixels(width, dpi), twipsToPixels(height, dpi));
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
    struct ButtonSpec
    {
        const char *image;
        QString toolTip;
    };
    const ButtonSpec buttons[] = {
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
    for (const ButtonSpec &spec : buttons) {
        QAction *action = Toolbar1->addAction(iconFromImage(QString::fromLatin1(spec.image)), {});
        action->setToolTip(spec.toolTip);
        Toolbar1->widgetForAction(action)->setFixedSize(twipsToPixels(kToolButtonWidth, dpi),
                                                        twipsToPixels(kToolButtonHeight, dpi));
    }
    Toolbar1->setGeometry(0, 0, width(), twipsToPixels(kToolbarHeight, dpi));
}

void Form1::Form_Load()
{
    // A value that does not convert keeps what the editor had.
    RichTextFont font = RichTextBox1->Font();
    font.Name = Module1::IniRead(QStringLiteral("1"));
    font.Size = FontSizeFromSetting(Module1::IniRead(QStringLiteral("2"))).value_or(font.Size);
    font.Bold = BooleanFromSetting(Module1::IniRead(QStringLiteral("3"))).value_or(font.Bold);
    font.Italic = BooleanFromSetting(Module1::IniRead(QStringLiteral("4"))).value_or(font.Italic);
    font.Strikethrough
        = BooleanFromSetting(Module1::IniRead(QStringLiteral("5"))).value_or(font.Strikethrough);
    font.Underline
        = BooleanFromSetting(Module1::IniRead(QStringLiteral("6"))).value_or(font.Underline);
    RichTextBox1->setFont(font);

    CommonDialog1.FileName = Module1::IniRead(QStringLiteral("11"));

    // A value that is not a number keeps what the window had.
    TextColor = ColorFromSetting(Module1::IniRead(QStringLiteral("21"))).value_or(TextColor);
    TextTagColor = ColorFromSetting(Module1::IniRead(QStringLiteral("22"))).value_or(TextTagColor);
    TextTag = Module1::IniRead(QStringLiteral("23"));
    if (const auto back = ColorFromSetting(Module1::IniRead(QStringLiteral("24"))))
        RichTextBox1->setBackColor(*back);
    RichTextBox1->setStyleColors(TextColor, TextTagColor);

    FileFilter = Module1::IniRead(QStringLiteral("31"));
    TmpFileName = Module1::IniRead(QStringLiteral("32")).trimmed();
    if (TmpFileName.isEmpty())
        TmpFileName = kDefaultTmpFileName;

    WebBrowser1->Navigate(QDir(AppDir::path()).filePath(QStringLiteral("index.html")));
    setDocumentPath(QString());
    RichTextChgFlg = true;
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

void Form1::RichTextBox1_KeyDown(int KeyCode, int)
{
    // Text from the input method comes in with the text color.
    if (KeyCode == RichTextBox::kImeProcessKey)
        RichTextBox1->setSelColor(TextColor);
    PasteTrigger(KeyCode, tagColoring());
}

void Form1::RichTextBox1_KeyPress(int KeyAscii)
{
    if (const auto color = KeyPressColor(KeyAscii, tagColoring()))
        RichTextBox1->setSelColor(*color);
}
