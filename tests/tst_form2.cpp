/*
 * Drives the Form2 settings dialog as a user would and compares its fields, its drawn colors and
 * the bytes of its settings file. The file lies in a temporary directory that AppDir is pointed to
 * before the first dialog is built, and it is deleted before each row. Modal dialogs block the
 * code that opens them, so timers set beforehand answer or close them. An error box left over from
 * a row makes that row fail in cleanup.
 */
#include "AppDir.h"
#include "Form2.h"
#include "QtColor.h"
#include "TestFiles.h"
#include "Twips.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Colors are decimal with red in the lowest byte, so 255 is red, 65280 green and 16711680 blue.
// The comment line and the sections other than TextColor let a byte comparison show whether saving
// disturbs lines it does not own.
const QByteArray kStored = "; zelk\r\n"
                           "[RtxtCaption]\r\n"
                           "FontName=x\r\n"
                           "\r\n"
                           "[TextColor]\r\n"
                           "txt=255\r\n"
                           "Tag=65280\r\n"
                           "Tags=<>\r\n"
                           "Back=16711680\r\n"
                           "\r\n"
                           "[Sys]\r\n"
                           "Filter=a|b\r\n";

// 0x563412 as the settings file writes it.
const QColor kChosen(0x12, 0x34, 0x56);
// 0x56 * 65536 + 0x34 * 256 + 0x12 = 5636096 + 13312 + 18.
const QByteArray kChosenSetting = "5649426";

// What the color dialog answers, as a person would with its buttons.
enum class Answer { Cancel, ChooseKChosen };

// The color the button shows, read from its rendering, away from its
// caption and border.
QColor shownColor(QPushButton *button)
{
    return button->grab().toImage().pixelColor(4, 4);
}

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around every data row, so rows share the
// directory but neither the settings file nor the reported errors.
class TestForm2 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The error boxes shown, each closed as it came.
    QStringList m_reported;
    // Runs only between init and cleanup.
    QTimer m_errorBoxes;
    // The color the last color dialog opened with; invalid when none opened.
    QColor m_colorDialogStart;

    QString iniPath() const { return m_dir.filePath(u"zelk.ini"_qs); }

    QByteArray iniBytes() const { return readFile(iniPath()); }

    // By default a failed QVERIFY leaves only this helper: the row is marked as failed, but the
    // calling test carries on.
    void putIni(const QByteArray &bytes) { QVERIFY(writeFile(iniPath(), bytes)); }

    // Clicks button and answers the color dialog it opens.
    void clickColorButton(QPushButton *button, Answer answer)
    {
        // Cleared first so that a click that opens no color dialog cannot pass with the color of
        // an earlier one.
        m_colorDialogStart = QColor();
        // Queued before the click because the dialog's own event loop is expected to run inside
        // mouseClick; code placed after the click would come too late to answer it. The zero timer
        // fires as soon as that loop turns.
        QTimer::singleShot(0, this, [this, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<QColorDialog *>(modal);
            if (!dialog) {
                // Some other modal window would hold up the click for good, so it is closed. Form2
                // is spared because it may itself be the active modal widget and the test still
                // needs it. The start color then stays invalid.
                if (modal && !qobject_cast<Form2 *>(modal))
                    modal->close();
                return;
            }
            // Read before the answer is given, since choosing a color changes it.
            m_colorDialogStart = dialog->currentColor();
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            if (answer == Answer::ChooseKChosen) {
                dialog->setCurrentColor(kChosen);
                buttons->button(QDialogButtonBox::Ok)->click();
            } else {
                buttons->button(QDialogButtonBox::Cancel)->click();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // Keeps standard paths away from the user's real settings, in addition to the override
        // below.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        AppDir::setOverride(m_dir.path());
        // Proves that the dialog's file and the one the tests read and write are the same, which
        // every byte comparison below depends on.
        QCOMPARE(AppDir::settingsFile(), iniPath());
        connect(&m_errorBoxes, &QTimer::timeout, this, [this] {
            // Only message boxes are taken; color dialogs are left to clickColorButton. The text
            // is noted before closing, which lets the blocked caller go on.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_reported << box->text();
                box->close();
            }
        });
    }
    void init()
    {
        // Rows that expect a missing file rely on this, as an earlier row may have written one.
        QFile::remove(iniPath());
        m_reported.clear();
        m_errorBoxes.start(10);
    }
    void cleanup()
    {
        m_errorBoxes.stop();
        // No row expects an error box, so a single one fails the row and its text appears in the
        // output.
        QCOMPARE(m_reported, QStringList());
    }
    void cleanupTestCase() { AppDir::setOverride({}); }

    void controlsStandAtTheirPlaces_data()
    {
        // An index into the controls array of the test, because the widgets do not exist yet when
        // the rows are built.
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");

        QTest::newRow("Command1") << 0 << u"文字"_qs << QRect(90, 0, 975, 405);
        QTest::newRow("Command2") << 1 << u"タグ"_qs << QRect(1110, 0, 975, 405);
        QTest::newRow("Command5") << 2 << u"背景"_qs << QRect(2130, 0, 975, 405);
        QTest::newRow("Label1") << 3 << u"タグ文字"_qs << QRect(150, 780, 975, 255);
        QTest::newRow("Text1") << 4 << QString() << QRect(90, 1080, 4335, 375);
        QTest::newRow("Command3") << 5 << u"OK"_qs << QRect(2670, 1590, 825, 435);
        QTest::newRow("Command4") << 6 << u"ｷｬﾝｾﾙ"_qs << QRect(3540, 1590, 825, 435);
    }
    void controlsStandAtTheirPlaces()
    {
        QFETCH(int, control);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);

        Form2 dialog;
        QWidget *const controls[]
            = { dialog.Command1, dialog.Command2, dialog.Command5, dialog.Label1,
                dialog.Text1,    dialog.Command3, dialog.Command4 };
        QWidget *widget = controls[control];
        // Position and size are converted one by one at the dialog's own resolution, so the check
        // holds on any screen. At 96 dpi a twip is 1/15 pixel, which makes 975 by 405 twips 65 by
        // 27 pixels.
        const qreal dpi = dialog.logicalDpiX();
        QCOMPARE(widget->geometry(),
                 QRect(twipsToPixels(twips.left(), dpi), twipsToPixels(twips.top(), dpi),
                       twipsToPixels(twips.width(), dpi), twipsToPixels(twips.height(), dpi)));
        // A control that is neither button nor label has its caption left unchecked.
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), caption);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), caption);
        // family() gives the name that was asked for, so this passes even where the font is not
        // installed.
        QCOMPARE(widget->font().family(), u"ＭＳ ゴシック"_qs);
        QCOMPARE(widget->font().pointSizeF(), 9.75);
    }

    void opensWithTheStoredValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Color>("text");
        QTest::addColumn<Color>("tag");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<Color>("back");

        QTest::newRow("stored") << kStored << Color(255) << Color(65280) << u"<>"_qs
                                << Color(16711680);
        QTest::newRow("no file: the prepared values")
            << QByteArray() << Color(0) << Color(0xFF0000) << u"<>/=\"'&;"_qs << Color(0xFFFFFF);
        // A word, an empty value and a hexadecimal number each fall back to the prepared color;
        // only the tags are taken from the file.
        QTest::newRow("not numbers: the prepared colors")
            << QByteArray("[TextColor]\r\ntxt=red\r\nTag=\r\nTags=<>\r\nBack=0xFF\r\n") << Color(0)
            << Color(0xFF0000) << u"<>"_qs << Color(0xFFFFFF);
        // An empty Tags line counts as a stored value, unlike a missing one, which brings the
        // prepared tags. The missing colors still get theirs.
        QTest::newRow("tags written empty: an empty box")
            << QByteArray("[TextColor]\r\nTags=\r\n") << Color(0) << Color(0xFF0000) << QString()
            << Color(0xFFFFFF);
    }
    void opensWithTheStoredValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(Color, text);
        QFETCH(Color, tag);
        QFETCH(QString, tags);
        QFETCH(Color, back);

        // The row without bytes must leave the file absent, not create an empty one.
        if (!file.isEmpty())
            putIni(file);
        Form2 dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), u"zelk 設定"_qs);
        const qreal dpi = dialog.logicalDpiX();
        QCOMPARE(dialog.size(), QSize(twipsToPixels(4680, dpi), twipsToPixels(2070, dpi)));
        QCOMPARE(dialog.TextColor, text);
        QCOMPARE(dialog.TagColor, tag);
        QCOMPARE(dialog.RtfBackColor, back);
        QCOMPARE(dialog.Text1->text(), tags);
        QCOMPARE(shownColor(dialog.Command1), toQColor(text));
        QCOMPARE(shownColor(dialog.Command2), toQColor(tag));
        QCOMPARE(shownColor(dialog.Command5), toQColor(back));
        // Opening alone must not write, not even the prepared values when there is no file.
        QCOMPARE(iniBytes(), file);
    }

    void colorButtonShowsTheChosenColor_data()
    {
        QTest::addColumn<int>("which");

        QTest::newRow("Command1, TextColor") << 0;
        QTest::newRow("Command2, TagColor") << 1;
        QTest::newRow("Command5, RtfBackColor") << 2;
    }
    void colorButtonShowsTheChosenColor()
    {
        QFETCH(int, which);

        putIni(kStored);
        Form2 dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The three arrays share one order, so which picks the button, its field and its stored
        // color together.
        QPushButton *const buttons[] = { dialog.Command1, dialog.Command2, dialog.Command5 };
        Color *const fields[] = { &dialog.TextColor, &dialog.TagColor, &dialog.RtfBackColor };
        const Color stored[] = { 255, 65280, 16711680 };

        // Cancel comes first: the second dialog must start from the stored color again, which
        // shows that the cancelled one left nothing behind.
        clickColorButton(buttons[which], Answer::Cancel);
        QCOMPARE(m_colorDialogStart, toQColor(stored[which]));
        QCOMPARE(*fields[which], stored[which]);
        QCOMPARE(shownColor(buttons[which]), toQColor(stored[which]));

        clickColorButton(buttons[which], Answer::ChooseKChosen);
        QCOMPARE(m_colorDialogStart, toQColor(stored[which]));
        // The two buttons not clicked are checked as well, so a color that lands in the wrong
        // field is caught.
        for (int i = 0; i < 3; ++i) {
            const Color expected = i == which ? fromQColor(kChosen) : stored[i];
            QCOMPARE(*fields[i], expected);
            QCOMPARE(shownColor(buttons[i]), toQColor(expected));
        }
        QVERIFY(dialog.isVisible());
        // Choosing a color changes only the open dialog; the file waits for OK.
        QCOMPARE(iniBytes(), kStored);
    }

    void okStoresTheColorsAndTheTrimmedTags_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("after");

        QByteArray stored = kStored;
        // Every row picks kChosen for Command1, so txt changes in each expected result.
        stored.replace("txt=255", "txt=" + kChosenSetting);
        QTest::newRow("other lines kept") << kStored << u"<>"_qs << stored;
        QTest::newRow("empty tag box keeps the stored tags") << kStored << QString() << stored;
        // Copies are made because replace changes the array in place. Keeping the stored tags here
        // means that the line stays empty and does not turn into the prepared tags.
        QTest::newRow("empty tag box keeps tags written empty")
            << QByteArray(kStored).replace("Tags=<>", "Tags=") << QString()
            << QByteArray(stored).replace("Tags=<>", "Tags=");
        QTest::newRow("all-space tag box keeps the stored tags") << kStored << u"   "_qs << stored;
        QTest::newRow("spaces around the tags trimmed")
            << kStored << u"  <>/=\"  "_qs << QByteArray(stored).replace("Tags=<>", "Tags=<>/=\"");
        // Only the space is cut: the full-width space (81 40) is a tag.
        QTest::newRow("full-width spaces are tags")
            << kStored << u" \u3000<>\u3000 "_qs
            << QByteArray(stored).replace("Tags=<>", "Tags=\x81\x40<>\x81\x40");
        // The missing section goes after the existing ones. Tag and Back were never touched, so
        // their prepared values are written: 0xFF0000 is 16711680 and 0xFFFFFF is 16777215.
        QTest::newRow("new section written in order: 21, 22, 23, 24")
            << QByteArray("[Sys]\r\nFilter=a\r\n") << u"<>"_qs
            << "[Sys]\r\nFilter=a\r\n[TextColor]\r\ntxt=" + kChosenSetting
                + "\r\nTag=16711680\r\nTags=<>\r\nBack=16777215\r\n";
        // A negative number is readable and must come back with its sign, while x is not and is
        // replaced by the prepared white.
        QTest::newRow("signed decimal, unreadable back stored as white")
            << QByteArray("[TextColor]\r\ntxt=1\r\nTag=-16777216\r\nTags=<>\r\nBack=x\r\n")
            << u"<>"_qs
            << "[TextColor]\r\ntxt=" + kChosenSetting
                + "\r\nTag=-16777216\r\nTags=<>\r\nBack=16777215\r\n";
    }
    void okStoresTheColorsAndTheTrimmedTags()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, typed);
        QFETCH(QByteArray, after);

        putIni(before);
        Form2 dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickColorButton(dialog.Command1, Answer::ChooseKChosen);
        dialog.Text1->setText(typed);
        QTest::mouseClick(dialog.Command3, Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(iniBytes(), after);

        // A fresh dialog reads the file again, so this checks that the written number loads as the
        // same color.
        Form2 again;
        QCOMPARE(again.TextColor, fromQColor(kChosen));
    }

    void closingWithoutOkStoresNothing_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("cancel button") << u"Command4"_qs;
        QTest::newRow("close box") << u"close"_qs;
        QTest::newRow("Escape") << u"Escape"_qs;
    }
    void closingWithoutOkStoresNothing()
    {
        QFETCH(QString, how);

        putIni(kStored);
        {
            // The inner block destroys the dialog before the file is compared, so a write during
            // destruction would show too.
            Form2 dialog;
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // All three colors and the tags are changed, so that a save of any one of them would
            // alter the file.
            clickColorButton(dialog.Command1, Answer::ChooseKChosen);
            clickColorButton(dialog.Command2, Answer::ChooseKChosen);
            clickColorButton(dialog.Command5, Answer::ChooseKChosen);
            dialog.Text1->setText(u"{}"_qs);
            if (how == u"Command4")
                QTest::mouseClick(dialog.Command4, Qt::LeftButton);
            else if (how == u"close")
                QVERIFY(dialog.close());
            else
                QTest::keyClick(dialog.Text1, Qt::Key_Escape);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            // A dialog's result is Rejected from the start, so it is the visibility that shows the
            // dialog really closed.
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(iniBytes(), kStored);

        // The next opening shows what is stored, not the unsaved choice.
        Form2 again;
        QCOMPARE(again.TextColor, Color(255));
        QCOMPARE(again.TagColor, Color(65280));
        QCOMPARE(again.RtfBackColor, Color(16711680));
        QCOMPARE(again.Text1->text(), u"<>"_qs);
    }

    void enterInTheTagBoxPressesNoButton()
    {
        putIni(kStored);
        Form2 dialog;
        dialog.show();
        // Active, not merely exposed, because keyboard focus needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.Text1->setFocus();
        // A dialog that a pressed button opens is closed again, and noted.
        bool otherDialogOpened = false;
        QTimer guard;
        connect(&guard, &QTimer::timeout, this, [&] {
            // The dialog under test may be the active modal widget itself and must stay open. A
            // repeating timer is used since any of the keys below could open something.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &dialog) {
                otherDialogOpened = true;
                modal->close();
            }
        });
        guard.start(10);
        QTest::keyClicks(dialog.Text1, u"{}"_qs);
        // Return is the main key and Enter the one on the number pad; a dialog's default button
        // would answer to both.
        QTest::keyClick(dialog.Text1, Qt::Key_Return);
        QTest::keyClick(dialog.Text1, Qt::Key_Enter);
        QCoreApplication::processEvents();

        QVERIFY(!otherDialogOpened);
        QVERIFY(dialog.isVisible());
        // The typed text follows the stored tags, so the keys did reach the box and the Enter keys
        // neither cleared nor changed it.
        QCOMPARE(dialog.Text1->text(), u"<>{}"_qs);
        QCOMPARE(dialog.TagColor, Color(65280));
        QCOMPARE(iniBytes(), kStored);
    }

    void focusOpensOnCommand1AndTabsInOrder()
    {
        Form2 dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        // Command5 comes last although it stands beside Command2. Command1 is listed twice so that
        // the sixth Tab checks the return to the start.
        const QWidget *const order[]
            = { dialog.Command1, dialog.Command2, dialog.Text1,   dialog.Command3,
                dialog.Command4, dialog.Command5, dialog.Command1 };
        QCOMPARE(QApplication::focusWidget(), order[0]);
        for (qsizetype i = 1; i < qsizetype(std::size(order)); ++i) {
            // Sent to whatever has the focus now, so each step continues from the last one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }
};

// Widgets, focus and timers need the QApplication that this macro creates.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
