/*
 * Follows one text from key presses through composition to the committed, colored result in the
 * editor. The settings are written and AppDir is pointed at them before the form is made. Keys
 * come from another process, so each effect is awaited with a timeout before the next key is sent.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "TestSettings.h"
#include "X11Steps.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Romaji typed by real keys (xdotool) into a real input method (ibus with
// Mozc), converted and committed into the main window's editor.
using X11Steps::kTimeout;

namespace {
using TestSettings::kTag;
using TestSettings::kText;

bool xdotool(const QStringList &arguments)
{
    return X11Steps::run(u"xdotool"_qs, arguments);
}
} // namespace

class TestInputMethodX11 : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QTemporaryDir m_programDir;

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QCOMPARE(qEnvironmentVariable("QT_IM_MODULE"), u"ibus"_qs);
        QFile ini(m_programDir.filePath(u"zelk.ini"_qs));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(TestSettings::textColor(u"＜＞本"_qs));
        ini.close();
        AppDir::setOverride(m_programDir.path());
    }

    void convertedRomajiIsCommittedByTheTagRule()
    {
        Form1 form;
        QVERIFY(X11Steps::showActive(form));
        RichTextBox &box = *form.RichTextBox1;

        // Mozc starts in direct input; its Hiragana key turns kana on, once
        // the window's input context has reached ibus.
        for (;;) {
            QVERIFY(xdotool({ u"key"_qs, u"Hiragana"_qs, u"a"_qs }));
            QTRY_VERIFY_WITH_TIMEOUT(!box.Text().isEmpty(), kTimeout);
            if (box.Text() == u"あ"_qs)
                break;
            QCOMPARE(box.Text(), u"a"_qs);
            QVERIFY(xdotool({ u"key"_qs, u"BackSpace"_qs }));
            QTRY_VERIFY_WITH_TIMEOUT(box.Text().isEmpty(), kTimeout);
        }
        // The あ is still being composed, so Escape drops it and the spy starts on an empty editor.
        QVERIFY(xdotool({ u"key"_qs, u"Escape"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(box.Text().isEmpty(), kTimeout);

        QSignalSpy changes(&box, &RichTextBox::Change);
        QVERIFY(xdotool({ u"type"_qs, u"--delay"_qs, u"50"_qs, u"<a>"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"＜あ＞"_qs, kTimeout);
        QVERIFY(xdotool({ u"key"_qs, u"Return"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), kTimeout);

        changes.clear();
        // The second n completes ん; a single one could still begin another syllable.
        QVERIFY(xdotool({ u"type"_qs, u"--delay"_qs, u"50"_qs, u"nihonn"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"＜あ＞にほん"_qs, kTimeout);
        QVERIFY(xdotool({ u"key"_qs, u"space"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), u"＜あ＞日本"_qs, kTimeout);
        // The text already reads 日本 but is not committed, so Change has not been emitted yet;
        // Return brings it.
        QCOMPARE(changes.count(), 0);
        QVERIFY(xdotool({ u"key"_qs, u"Return"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), kTimeout);

        QCOMPARE(box.Text(), u"＜あ＞日本"_qs);
        // The settings list ＜, ＞ and 本, so characters one, three and five show T, while あ and 日
        // show a dot.
        QCOMPARE(colorPattern(box, kText, kTag), u"T.T.T"_qs);
    }
};

QTEST_MAIN(TestInputMethodX11)
#include "tst_inputmethodx11.moc"
