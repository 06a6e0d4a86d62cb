#include "Form2.h"

#include "AppError.h"
#include "ColorSetting.h"
#include "CommandGuard.h"
#include "MessageBox.h"
#include "Module1.h"
#include "PlaceInTwips.h"
#include "QtColor.h"
#include "StoredSettings.h"
#include "TextBox.h"
#include "Twips.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kClientWidth = 4680;
constexpr int kClientHeight = 2070;

// Only the space itself is cut, as the settings store does: a full-width
// space or a tab may be a tag character.
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace

Form2::Form2(QWidget *parent)
    : QDialog(parent)
    , Command1(createButton(QStringLiteral("文字"), 90, 0, 975, 405))
    , Command2(createButton(QStringLiteral("タグ"), 1110, 0, 975, 405))
    , Command5(createButton(QStringLiteral("背景"), 2130, 0, 975, 405))
    , Label1(new QLabel(QStringLiteral("タグ文字"), this))
    , Text1(new TextBox(this))
    , Command3(createButton(QStringLiteral("OK"), 2670, 1590, 825, 435))
    , Command4(createButton(QStringLiteral("ｷｬﾝｾﾙ"), 3540, 1590, 825, 435))
    , CommonDialog1(this)
{
    setWindowTitle(QStringLiteral("zelk 設定"));
    // Character set 128 (Japanese) has no counterpart in Qt: the family
    // alone chooses the glyphs. Child windows, such as the color dialog, do
    // not inherit it.
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPointSizeF(9.75);
    setFont(font);

    placeInTwips(Label1, 150, 780, 975, 255);
    placeInTwips(Text1, 90, 1080, 4335, 375);
    const qreal dpi = logicalDpiX();
    resize(twipsToPixels(kClientWidth, dpi), twipsToPixels(kClientHeight, dpi));

    // The first of the tab order, Command1, takes the focus on opening.
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Text1);
    setTabOrder(Text1, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Command5);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
    Form_Load();
}

QPushButton *Form2::createButton(const QString &caption, int left, int top, int width, int height)
{
    auto *button = new QPushButton(caption, this);
    // No button answers Enter or Escape for the dialog: Enter in the tag
    // box must not store the settings.
    button->setAutoDefault(false);
    button->setDefault(false);
    placeInTwips(button, left, top, width, height);
    return button;
}

void Form2::setButtonColor(QPushButton *button, Color color)
{
    // A style sheet, not the palette: native styles (Windows among them)
    // ignore a palette's button color. With a border of its own the
    // background shows in every style.
    // The caption and the focus frame in black or white, whichever stands
    // out on the color.
    const QColor background = toQColor(color);
    const QString ink = background.lightnessF() < 0.5 ? u"white"_qs : u"black"_qs;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px "
                       "solid gray; } QPushButton:focus { border: 2px solid %2; }")
            .arg(background.name(), ink));
}

void Form2::Form_Load()
{
    TextColor = StoredSettings::textColor();
    TagColor = StoredSettings::tagColor();
    Text1->setText(StoredSettings::tags());
    RtfBackColor = StoredSettings::backColor();
    setButtonColor(Command1, TextColor);
    setButtonColor(Command2, TagColor);
    setButtonColor(Command5, RtfBackColor);
}

void Form2::chooseColor(QPushButton *button, Color &field)
{
    CommandGuard::run(this, [&] {
        CommonDialog1.Color = field;
        // CancelError stays false: a cancel returns with Color as it was.
        CommonDialog1.ShowColor();
        setButtonColor(button, CommonDialog1.Color);
        field = CommonDialog1.Color;
    });
}

void Form2::Command1_Click()
{
    chooseColor(Command1, TextColor);
}

void Form2::Command2_Click()
{
    chooseColor(Command2, TagColor);
}

void Form2::Command5_Click()
{
    chooseColor(Command5, RtfBackColor);
}

void Form2::Command3_Click()
{
    // What the settings file cannot take still holds for this run, so the
    // dialog closes either way.
    try {
        Module1::IniWriteAll({ { ColorToSetting(TextColor), Module1::kTextColorCode },
                               { ColorToSetting(TagColor), Module1::kTagColorCode },
                               { trimSpaces(Text1->text()), Module1::kTagsCode },
                               { ColorToSetting(RtfBackColor), Module1::kBackColorCode } });
    } catch (const AppError &error) {
        MessageBox::show(this, error.description(), MessageBox::OkOnly | MessageBox::Exclamation,
                         QStringLiteral("zelk"));
    }
    accept();
}

void Form2::Command4_Click()
{
    reject();
}
