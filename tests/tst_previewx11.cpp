/*
 * Shows the main window on an X11 display and checks the preview as the user meets it: its place,
 * its pixels, the order of start-up, where keys go and what a dropped file does. init() fills a
 * program folder with settings and a green start page, and startShown() opens Form1 and waits for
 * that page. previewPlace() gives the rectangle expected, and the pixels are read back from the
 * screen. Clicks and keys that must find their own way to a window are sent with xdotool.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "AtFirstPaint.h"
#include "Browser.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "Twips.h"
#include "X11Steps.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace X11Steps;

namespace {

// Input from xdotool passes through the X server, so the real focus and stacking decide who gets
// it. QTest's own events go straight to the widget named and would not show that.
bool xdotool(const QStringList &arguments)
{
    return run(u"xdotool"_qs, arguments);
}

// Takes a point in the widget's coordinates. Move and click go in one call, so the pointer is in
// place when button 1 is pressed.
bool clickAt(const QWidget *widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    return xdotool({ u"mousemove"_qs, QString::number(global.x()), QString::number(global.y()),
                     u"click"_qs, u"1"_qs });
}

} // namespace

// The preview on a real display: inside the main window, at its place, and
// apart from the rest of it on the screen.
class TestPreviewX11 : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    std::unique_ptr<QTemporaryDir> m_programDir;
    // A member, so that cleanup() destroys the window even when a failed check leaves the test
    // early.
    std::unique_ptr<Form1> m_form;

    // The window with its start page shown.
    bool startShown()
    {
        m_form = std::make_unique<Form1>();
        // Attached before the window is shown, because the page is set up only after the first
        // paint. The first argument of loadFinished tells whether the load succeeded, so a failed
        // load gives false as well.
        QSignalSpy loaded(m_form->WebBrowser1, &QWebEngineView::loadFinished);
        return showActive(*m_form) && loaded.wait(kTimeout) && loaded.first().first().toBool();
    }

    // Reads one pixel back from the screen instead of asking the widget to render itself, so it
    // tells what is really displayed.
    QColor previewCenterOnScreen() const
    {
        const QPoint center = previewPlace().center();
        return m_form->screen()
            ->grabWindow(m_form->winId(), center.x(), center.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    // Relative to the main window and given in twips, 1440 to the inch. At 96 dpi a pixel is 15
    // twips, so the preview is 149 by 119 pixels at (0, 28).
    QRect previewPlace() const
    {
        const qreal dpi = m_form->logicalDpiX();
        return { twipsToPixels(0, dpi), twipsToPixels(420, dpi), twipsToPixels(2235, dpi),
                 twipsToPixels(1785, dpi) };
    }

private slots:
    // Completes the set-up begun in initMain(), now that the application exists.
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), TestSettings::whole()));
        // Pure green is easy to tell from the window's own background in the pixel checks.
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs),
                          "<html><body style=\"background:#00ff00\">start</body></html>"));
        AppDir::setOverride(m_programDir->path());
    }

    void cleanup()
    {
        // The window goes first, while the program folder it was started with is still in force.
        m_form.reset();
        AppDir::setOverride({});
    }

    void thePreviewIsAWindowOfItsOwnAtItsPlaceInTheMainWindow()
    {
        QVERIFY(startShown());
        // The main window flushes its widgets as an image: the view that
        // draws through the graphics API is in a window of its own.
        QCOMPARE(m_form->windowHandle()->surfaceType(), QSurface::RasterSurface);
        // Null for a widget that has no native window of its own, so the next check already proves
        // part of the claim.
        QWindow *own = m_form->WebBrowser1->windowHandle();
        QVERIFY(own);
        // Climbs to the outermost window, which must be the main window: the preview is embedded,
        // not a top-level window.
        QWindow *outer = own;
        while (outer->parent())
            outer = outer->parent();
        QCOMPARE(outer, m_form->windowHandle());
        QCOMPARE(QRect(m_form->mapFromGlobal(own->mapToGlobal(QPoint())), own->size()),
                 previewPlace());

        // The page is on the screen there, and the window's own background
        // around it.
        const QRect place = previewPlace();
        const QImage screen = m_form->screen()
                                  ->grabWindow(m_form->winId(), place.x() - 4, place.y(),
                                               place.width() + 8, place.height())
                                  .toImage();
        // A loaded page may not be painted yet, so the pixel is read until it turns green.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_form->screen()
                ->grabWindow(m_form->winId(), place.center().x(), place.center().y(), 1, 1)
                .toImage()
                .pixelColor(0, 0),
            QColor(0, 255, 0), kTimeout);
        // The strip reaches 4 pixels past the preview on both sides. At 96 dpi it is 157 wide, and
        // its last column, 156, is x = 152 in the window, while the preview ends at 148. Green
        // there would mean that the page spills over its place.
        QVERIFY(screen.pixelColor(screen.width() - 1, place.height() / 2) != QColor(0, 255, 0));
    }

    void theEditorTakesKeysBeforeTheEngineStartsAndThePreviewIsPaintedAfter()
    {
        m_form = std::make_unique<Form1>();
        Browser *browser = m_form->WebBrowser1;
        QSignalSpy loaded(browser, &QWebEngineView::loadFinished);
        // Both start as true, the failing value, so the checks pass only if the callbacks have
        // really run and found the page not set up.
        bool setUpAtPaint = true;
        bool setUpAfterKey = true;
        bool typed = false;
        new AtFirstPaint(m_form.get(), [&] {
            setUpAtPaint = browser->isPageSetUp();
            // A key typed as soon as the window is there.
            QTimer::singleShot(0, m_form.get(), [&] {
                // Queued during the first paint and run when control is back in the event loop,
                // which is the earliest moment a user's key could arrive.
                QTest::keyClick(m_form->RichTextBox1, Qt::Key_X);
                setUpAfterKey = browser->isPageSetUp();
                typed = true;
            });
        });
        QVERIFY(showActive(*m_form));
        QTRY_VERIFY_WITH_TIMEOUT(typed, kTimeout);
        QVERIFY(!setUpAtPaint);
        QVERIFY(!setUpAfterKey);
        QCOMPARE(m_form->RichTextBox1->Text(), u"x"_qs);

        // Its window made after the main window's first paint, the preview
        // shows the start page at its place.
        QVERIFY(loaded.wait(kTimeout));
        // Loading and painting are separate steps, so the colour is polled even after
        // loadFinished.
        QTRY_COMPARE_WITH_TIMEOUT(previewCenterOnScreen(), QColor(0, 255, 0), kTimeout);
        QCOMPARE(QRect(m_form->mapFromGlobal(browser->mapToGlobal(QPoint())), browser->size()),
                 previewPlace());
    }

    void keysGoWhereTheUserClicked()
    {
        // Replaces the green page from init(), and so must come before startShown() loads it.
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs),
                          "<html><body style=\"margin:0\"><input id=\"box\" "
                          "style=\"width:100%;height:100px\"></body></html>"));
        QVERIFY(startShown());
        // runJavaScript() answers later, so this waits for the callback. The text "(no answer)"
        // keeps a missing reply apart from an empty field.
        const auto typedInPage = [this] {
            QString value;
            bool done = false;
            m_form->WebBrowser1->page()->runJavaScript(u"document.getElementById('box').value"_qs,
                                                       [&](const QVariant &result) {
                                                           value = result.toString();
                                                           done = true;
                                                       });
            return QTest::qWaitFor([&] { return done; }, kTimeout) ? value : u"(no answer)"_qs;
        };

        QVERIFY(clickAt(m_form->WebBrowser1, QPoint(20, 20)));
        // Gives the focus time to move before the keys are typed, as they go to whichever window
        // has it then.
        QTest::qWait(200);
        QVERIFY(xdotool({ u"type"_qs, u"--delay"_qs, u"30"_qs, u"xy"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(typedInPage(), u"xy"_qs, kTimeout);
        QCOMPARE(m_form->RichTextBox1->Text(), QString());
        QVERIFY(!m_form->RichTextBox1->hasFocus());
        // Still the one window the user works in: its shortcuts stay its own.
        QCOMPARE(QApplication::activeWindow(), m_form.get());

        // The viewport is the part of the editor that receives mouse clicks.
        QVERIFY(clickAt(m_form->RichTextBox1->viewport(), QPoint(10, 10)));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_form->RichTextBox1, kTimeout);
        QVERIFY(xdotool({ u"type"_qs, u"--delay"_qs, u"30"_qs, u"ab"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(m_form->RichTextBox1->Text(), u"ab"_qs, kTimeout);
        // The keys meant for the editor must not have reached the page as well.
        QCOMPARE(typedInPage(), u"xy"_qs);

        // Back from the preview's buttons, Tab goes into the page again.
        m_form->Command3->setFocus(Qt::TabFocusReason);
        // Command3 has the focus, so a step backwards through the tab order has to enter the page.
        QVERIFY(xdotool({ u"key"_qs, u"shift+Tab"_qs }));
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->RichTextBox1->hasFocus() && !m_form->Command3->hasFocus(),
                                 kTimeout);
        QVERIFY(xdotool({ u"type"_qs, u"--delay"_qs, u"30"_qs, u"z"_qs }));
        // Asks only for the z: entering a field with Tab selects its text, so the new key may
        // replace "xy" instead of following it.
        QTRY_VERIFY_WITH_TIMEOUT(typedInPage().contains(u'z'), kTimeout);
        QCOMPARE(m_form->RichTextBox1->Text(), u"ab"_qs);
    }

    void aFileDroppedOnThePreviewIsOpened()
    {
        // A folder apart from the program's, so the dropped file is not one that the window
        // already shows.
        QTemporaryDir documents;
        const QString page = documents.filePath(u"dropped.html"_qs);
        QVERIFY(writeFile(page, "<b>dropped</b>"));
        QVERIFY(startShown());

        // As the window system hands a drop to the main window: the window
        // finds where it goes.
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(page) });
        const QPoint at = previewPlace().center();
        QWindow *window = m_form->windowHandle();
        // Qt expects enter, move and drop in this order. They are sent to the QWindow, not to the
        // preview, so that finding the target under the point is tested too. The events only point
        // to data, which must outlive them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // An unaccepted move would mean that nothing under this point takes the file, and a real
        // drop would not follow.
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QVERIFY(drop.isAccepted());

        // The path is polled, as the file need not be open by the time the drop event returns.
        QTRY_COMPARE_WITH_TIMEOUT(m_form->DocumentPath(), QDir::toNativeSeparators(page), kTimeout);
        QCOMPARE(m_form->RichTextBox1->Text(), u"<b>dropped</b>"_qs);
    }
};

QTEST_MAIN(TestPreviewX11)
#include "tst_previewx11.moc"
