/*
 * Starts Form1 on a temporary program directory and checks what the window takes from zelk.ini and
 * how it first appears: settings, start page, toolbar and layout. initTestCase() writes index.html
 * once and points AppDir at the directory. Each test then writes its own zelk.ini with
 * prepareProgramDir() before it constructs the window, because the settings are already in place
 * when the constructor returns.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Form1.h"
#include "PreviewPage.h"
#include "RichTextBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineView>

class TestForm1 : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QTemporaryDir m_programDir;

    // Call this before constructing a Form1. The earlier settings are truncated away, and an empty
    // array leaves an empty file, not a missing one. The QFile closes on return, so the bytes are
    // written out before a window reads them.
    void prepareProgramDir(const QByteArray &ini)
    {
        QFile file(m_programDir.filePath(u"zelk.ini"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }

private slots:
    void initTestCase()
    {
        // A private initMain() would be skipped without a word.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        ApplicationSetup::afterApplication();
        QVERIFY(m_programDir.isValid());
        QFile page(m_programDir.filePath(u"index.html"_qs));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>start</title></head><body>start</body></html>");
        AppDir::setOverride(m_programDir.path());
    }

    void loadReadsEveryKeyIntoItsPlace()
    {
        QFile fixture(QStringLiteral(ZELK_TEST_DATA "/form1/zelk.ini"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        prepareProgramDir(fixture.readAll());

        Form1 form;
        const RichTextFont font = form.RichTextBox1->Font();
        QCOMPARE(font.Name, u"IPAGothic"_qs);
        QCOMPARE(font.Size, 12.75);
        QCOMPARE(font.Bold, true);
        QCOMPARE(font.Italic, false);
        QCOMPARE(font.Strikethrough, true);
        QCOMPARE(font.Underline, true);
        QCOMPARE(form.CommonDialog1.FileName, u"/home/user/web/a.html"_qs);
        QCOMPARE(form.TextColor, Color(128));
        QCOMPARE(form.TextTagColor, Color(16711680));
        QCOMPARE(form.TextTag, u"<>/="_qs);
        QCOMPARE(form.RichTextBox1->BackColor(), Color(12632256));
        QCOMPARE(form.FileFilter, u"HTML|*.htm;*.html|すべて|*.*"_qs);
        QCOMPARE(form.TmpFileName, u"scratch.tmp"_qs);
    }

    void emptyScratchNameFallsBack_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("scratch");

        QTest::newRow("missing key") << QByteArray("[Sys]\r\n") << u"zelktmpfile.tmp"_qs;
        QTest::newRow("empty value")
            << QByteArray("[Sys]\r\nTmpFileName=\r\n") << u"zelktmpfile.tmp"_qs;
        // A value of nothing but spaces counts as empty, as if the key were not there.
        QTest::newRow("only spaces")
            << QByteArray("[Sys]\r\nTmpFileName=   \r\n") << u"zelktmpfile.tmp"_qs;
        QTest::newRow("no settings at all") << QByteArray() << u"zelktmpfile.tmp"_qs;
    }
    void emptyScratchNameFallsBack()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, scratch);
        prepareProgramDir(ini);

        Form1 form;
        QCOMPARE(form.TmpFileName, scratch);
    }

    void startsWithEmptyCaptionNoChangesAndTheStartPage()
    {
        prepareProgramDir("[TextColor]\r\ntxt=0\r\n");
        Form1 form;
        // Connected before show(), so that a load finishing early is still recorded.
        QSignalSpy loaded(form.WebBrowser1, &QWebEngineView::loadFinished);
        form.show();

        QCOMPARE(form.DocumentPath(), QString());
        QCOMPARE(form.windowTitle(), QString());
        QCOMPARE(form.RichTextChgFlg(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QCOMPARE(loaded.first().first().toBool(), true);
        // Compared as URLs and not as strings, so a different spelling of the same address does
        // not matter.
        QCOMPARE(QUrl(form.WebBrowser1->LocationURL()),
                 QUrl::fromLocalFile(m_programDir.filePath(u"index.html"_qs)));
        QCOMPARE(form.WebBrowser1->title(), u"start"_qs);
    }

    void thePageAskedForAtOnceIsThePreviewsOwnWithTheStartPage()
    {
        prepareProgramDir({});
        Form1 form;
        // This has to be asked before page() is called, since that call sets the page up. The last
        // line checks that showing the window keeps the same page object.
        QVERIFY(!form.WebBrowser1->isPageSetUp());
        QWebEnginePage *page = form.WebBrowser1->page();
        QVERIFY(qobject_cast<PreviewPage *>(page));
        // The page has a profile apart from the default one, and an off-the-record profile keeps
        // no cookies or cache on disk.
        QVERIFY(page->profile() != QWebEngineProfile::defaultProfile());
        QVERIFY(page->profile()->isOffTheRecord());
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        form.show();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(page->title(), u"start"_qs);
        QCOMPARE(form.WebBrowser1->page(), page);
    }

    void toolbarHasFiveImageButtonsWithTooltips()
    {
        prepareProgramDir({});
        Form1 form;
        const QList<QAction *> actions = form.Toolbar1->actions();
        QCOMPARE(actions.size(), 5);
        const QStringList tips { u"開く"_qs, u"保存"_qs, u"フォント"_qs, QString(), u"ヘルプ"_qs };
        for (int i = 0; i < actions.size(); ++i) {
            // A QAction without a tooltip of its own answers with its text. The text is empty as
            // well, so the fourth button yields an empty string.
            QCOMPARE(actions[i]->toolTip().isEmpty() ? QString() : actions[i]->toolTip(), tips[i]);
            QVERIFY(!actions[i]->icon().isNull());
            QVERIFY(actions[i]->text().isEmpty());
        }
        for (QPushButton *button : { form.Command1, form.Command2, form.Command3, form.Command4 }) {
            QVERIFY(!button->icon().isNull());
            QVERIFY(button->text().isEmpty());
        }
    }

    void resizingKeepsTheEditorOnTheRight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("editor");

        // Outer sizes (frame included) at 96 dots per inch, 15 twips a pixel.
        QTest::newRow("design client size") << QSize(590, 379) << QRect(156, 28, 424, 304);
        // The editor's corner stays at 156, 28 and its size follows the window: 310 more in width
        // makes 424 into 734, and 321 more in height makes 304 into 625.
        QTest::newRow("larger") << QSize(900, 700) << QRect(156, 28, 734, 625);
        // The editor is 166 narrower and 75 lower than the window, so at exactly these sizes one
        // side becomes 0.
        QTest::newRow("width at the allowance") << QSize(166, 379) << QRect(156, 28, 0, 304);
        QTest::newRow("height at the allowance") << QSize(590, 75) << QRect(156, 28, 424, 0);
    }
    void resizingKeepsTheEditorOnTheRight()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, editor);
        prepareProgramDir({});
        Form1 form;
        if (form.logicalDpiX() != 96)
            QSKIP("the expected places are given for 96 dots per inch");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // resize() sets the size without the frame, while the rows give outer sizes. The frame is
        // measured once the window is exposed, as it may not be known earlier.
        const QSize frame = form.frameGeometry().size() - form.size();
        form.resize(size - frame);
        // A window manager may apply the new size later, so this waits before the editor is
        // measured.
        QTRY_COMPARE(form.frameGeometry().size(), size);
        QCOMPARE(form.RichTextBox1->geometry(), editor);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
