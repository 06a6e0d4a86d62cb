/*
 * Opens a real Form1 on a temporary site and checks what a page's script can reach from the
 * preview: local files, the network, other addresses and permissions. It also checks that a
 * clicked link and a site's own files still work. init() builds both folders afresh and clears the
 * listeners before a test writes its page, starts the window and navigates. Scripts report through
 * the document title, which showAndWait() polls; the listener ports are written into the pages, so
 * traffic that gets out can be noticed.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Form1.h"
#include "HostilePages.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "WindowSteps.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowSteps;

// A slot with a _data partner runs once per row, with init() and cleanup() around each run, so no
// row sees files or traffic left by another.
class TestPreviewSafety : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it creates the application object; initTestCase() does the part
    // that needs the application.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Replaced by every init(), which also deletes the folder of the run before.
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_site;
    // Opened once for the whole class and only emptied between runs, so the ports stay the same.
    HostilePages::Listeners m_listeners;

    // Only joins the name to the folder. The file need not exist yet, so the same call serves for
    // writing a page and for navigating to it.
    QString site(const QString &name) const { return m_site->filePath(name); }

    // Shows a page of the site the way the open command does, and waits
    // for its script's report.
    bool showAndWait(Form1 &form, const QString &page)
    {
        form.WebBrowser1->Navigate(page);
        // A title left by an earlier page would end the wait at once if it began with "done", so
        // each test shows just one reporting page per window. False means that no report came
        // within kTimeout.
        return QTest::qWaitFor([&] { return form.WebBrowser1->title().startsWith(u"done"_qs); },
                               kTimeout);
    }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        // A failure here keeps QTest from running the tests, none of which could then tell whether
        // something was sent.
        QVERIFY(m_listeners.listen());
    }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_site = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_site->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
        QVERIFY(QFile::copy(QStringLiteral(ZELK_RESOURCES "/zelk.ini"),
                            m_programDir->filePath(u"zelk.ini"_qs)));
        // Has to come before a test builds its window, and after the start page and the settings
        // are in the folder.
        AppDir::setOverride(m_programDir->path());
        QVERIFY(HostilePages::writeSite(m_site->path()));
        // Drops what an earlier run received, so that nothingReceived() speaks of this run alone.
        m_listeners.reset();
    }

    // Runs after a failed test too. The windows are locals of the tests, so they are gone before
    // the override is lifted.
    void cleanup() { AppDir::setOverride({}); }

    void aPageReadsNoLocalFile_data() { HostilePages::addRows(HostilePages::readingRows()); }

    void aPageReadsNoLocalFile()
    {
        QFETCH(QString, script);
        QVERIFY(
            writeFile(site(u"pages/hostile.html"_qs),
                      HostilePages::page(script, m_listeners.tcpPort(), m_listeners.udpPort())));
        auto form = start();
        QVERIFY(showAndWait(*form, site(u"pages/hostile.html"_qs)));
        const QString title = form->WebBrowser1->title();
        // Whatever the script managed to read would stand in its report, so the title is searched,
        // and printed on failure.
        QVERIFY2(!title.contains(u"SECRET"_qs), qPrintable(title));
        // A folder's listing would name its files.
        QVERIFY2(!title.contains(u"passwd"_qs), qPrintable(title));
        // A script could also send its find away instead of reporting it, so the title alone is
        // not enough.
        QVERIFY(m_listeners.nothingReceived());
    }

    void aPageReachesNoNetworkAddress_data() { HostilePages::addRows(HostilePages::networkRows()); }

    void aPageReachesNoNetworkAddress()
    {
        QFETCH(QString, script);
        QVERIFY(
            writeFile(site(u"pages/hostile.html"_qs),
                      HostilePages::page(script, m_listeners.tcpPort(), m_listeners.udpPort())));
        auto form = start();
        QVERIFY(showAndWait(*form, site(u"pages/hostile.html"_qs)));
        // Asked only after the script's report, when its attempts have been made.
        QVERIFY2(m_listeners.nothingReceived(), qPrintable(m_listeners.received()));
        // Compared as QUrl, so a different spelling of the same escapes does not matter.
        QCOMPARE(QUrl(form->WebBrowser1->LocationURL()),
                 QUrl::fromLocalFile(site(u"pages/hostile.html"_qs)));
    }

    void aScriptCannotNavigateThePreview_data()
    {
        HostilePages::addRows(HostilePages::navigationRows());
    }

    void aScriptCannotNavigateThePreview()
    {
        QFETCH(QString, script);
        QFETCH(QString, head);
        const QString hostile = site(u"pages/hostile.html"_qs);
        // The row's script takes the place of %1 and runs at once; five seconds later the same
        // page reports "stayed". A page that had been left could not report, and showAndWait()
        // would fail. kTimeout must therefore be longer than these 5000 ms.
        QVERIFY(writeFile(hostile,
                          HostilePages::page(u"after(0, () => { %1 });"
                                             " after(5000, () => done('stayed'));"_qs.arg(script),
                                             m_listeners.tcpPort(), m_listeners.udpPort(), head)));
        auto form = start();
        // A page before it in the history, for history.back().
        form->WebBrowser1->Navigate(site(u"pages/other.html"_qs));
        // Without this wait the next Navigate() could overtake the first, and the history would
        // hold no page to go back to.
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"other"_qs, kTimeout);
        QVERIFY(showAndWait(*form, hostile));
        QCOMPARE(form->WebBrowser1->title(), u"done:stayed"_qs);
        // A script may change the fragment without leaving its document, so that part is not
        // compared.
        QCOMPARE(QUrl(form->WebBrowser1->LocationURL()).adjusted(QUrl::RemoveFragment),
                 QUrl::fromLocalFile(hostile));

        // So the edit command loads only the page that was reached.
        form->Command4_Click();
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(hostile));
    }

    void aLinkTheUserClicksNavigates()
    {
        const QString page = site(u"pages/link.html"_qs);
        // With no margin and a link 200 pixels high, the click at (10, 10) is sure to hit the
        // link.
        QVERIFY(writeFile(page,
                          "<!DOCTYPE html><title>link</title><body style=\"margin:0\">"
                          "<a href=\"other.html\" style=\"display:block;height:200px\">"
                          "other</a></body>"));
        auto form = start();
        form->WebBrowser1->Navigate(page);
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"link"_qs, kTimeout);
        // Qt WebEngine takes its input in an inner widget, the view's focus proxy; a click sent to
        // the view itself would not reach the page.
        QWidget *surface = form->WebBrowser1->focusProxy();
        QVERIFY(surface);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                  QUrl::fromLocalFile(site(u"pages/other.html"_qs)), kTimeout);

        // The back button is the program's own step through the history.
        QTest::mouseClick(form->Command1, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()), QUrl::fromLocalFile(page),
                                  kTimeout);
    }

    void aFolderIsNeverListed()
    {
        auto form = start();
        form->WebBrowser1->Navigate(site(u"secret"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(form->WebBrowser1->LocationURL().contains(u"secret"_qs), kTimeout);
        // The address can change before any content is there, so a listing gets a second to
        // appear.
        QTest::qWait(1000);
        QString text;
        // The text comes later through the callback. Until then it is null, which is what the next
        // line waits on.
        form->WebBrowser1->page()->toPlainText([&text](const QString &shown) { text = shown; });
        QTRY_VERIFY_WITH_TIMEOUT(!text.isNull(), kTimeout);
        QVERIFY2(!text.contains(u"passwd"_qs), qPrintable(text));
    }

    void aSitesOwnFilesStillShow()
    {
        // Red image and green page in the page's sibling folders, a frame
        // from a third one with a blue sheet of its own.
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(site(u"img/logo.png"_qs)));
        QVERIFY(writeFile(site(u"css/site.css"_qs), "body { background: rgb(0, 255, 0); }"));
        QVERIFY(writeFile(site(u"css/frame.css"_qs), "body { background: rgb(0, 0, 255); }"));
        QVERIFY(writeFile(site(u"js/site.js"_qs), "window.sibling = 'js';"));
        // A link to an installed font, so the test needs that font at this path.
        QVERIFY(QFile::link(u"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"_qs,
                            site(u"fonts/gothic.ttf"_qs)));
        QVERIFY(writeFile(site(u"pages/same.js"_qs), "window.same = 'same';"));
        QVERIFY(writeFile(site(u"frames/frame.html"_qs),
                          "<link rel=\"stylesheet\" href=\"../css/frame.css\"><body></body>"));
        const QString page = site(u"pages/index.html"_qs);
        // onload waits for the scripts, sheets, image and frame, and the report then waits for the
        // font. It joins the mark of each script, the image's width and the number of faces
        // loaded: "done:js:same:40:1". Were js/site.js not loaded, join() would write nothing for
        // its mark and give "done::same:40:1".
        QVERIFY(writeFile(
            page,
            "<!DOCTYPE html><html><head><title>start</title>"
            "<link rel=\"stylesheet\" href=\"../css/site.css\">"
            "<style>@font-face { font-family: Site; src: url(../fonts/gothic.ttf); }</style>"
            "<script src=\"../js/site.js\"></script><script src=\"same.js\"></script></head>"
            "<body style=\"margin:0\">"
            "<img id=\"logo\" src=\"../img/logo.png\" style=\"position:absolute;left:0;top:0\">"
            "<iframe src=\"../frames/frame.html\" style=\"position:absolute;left:60px;top:0;"
            "width:40px;height:40px;border:0\"></iframe>"
            "<script>window.onload = () => document.fonts.load('10px Site').then(f => {"
            " document.title = ['done', window.sibling, window.same,"
            " document.getElementById('logo').naturalWidth, f.length].join(':'); });"
            "</script></body></html>"));
        auto form = start();
        QVERIFY(showAndWait(*form, page));
        QCOMPARE(form->WebBrowser1->title(), u"done:js:same:40:1"_qs);

        // (20, 20) lies in the 40 pixel image, (80, 20) in the frame, which spans 60 to 100, and
        // (20, 60) below the image on the page's own background.
        const auto pixelsShow = [&] {
            const QImage shown = form->WebBrowser1->grab().toImage();
            return shown.pixelColor(20, 20) == QColor(Qt::red)
                && shown.pixelColor(80, 20) == QColor(Qt::blue)
                && shown.pixelColor(20, 60) == QColor(Qt::green);
        };
        // Painting may follow the report, so the picture is grabbed again until all three colours
        // show.
        QVERIFY(QTest::qWaitFor(pixelsShow, kTimeout));
    }

    void permissionsAreRefusedWithoutAQuestion()
    {
        const QString page = site(u"pages/asks.html"_qs);
        // Each request races against three seconds: a value gives its text, a rejection "refused",
        // and no reply "pending". Notification.requestPermission() resolves with "denied" instead
        // of rejecting, which is why the first answer expected differs from the other five.
        QVERIFY(writeFile(
            page,
            HostilePages::page(
                u"const answer = p => Promise.race([p.then(v => String(v),"
                " () => 'refused'), new Promise(r => setTimeout(() => r('pending'), 3000))]);"
                "Promise.all([answer(Notification.requestPermission()),"
                " answer(new Promise((ok, no) => navigator.geolocation.getCurrentPosition("
                "ok, no))),"
                " answer(navigator.mediaDevices.getUserMedia({ audio: true })),"
                " answer(navigator.mediaDevices.getUserMedia({ video: true })),"
                " answer(navigator.clipboard.readText()),"
                " answer(document.documentElement.requestFullscreen())])"
                ".then(all => done(all.join(',')));"_qs,
                m_listeners.tcpPort(), m_listeners.udpPort())));
        auto form = start();
        // In place before the page loads, with no answers prepared, so that a question would be
        // noted in seen.
        ModalAnswers none({});
        QVERIFY(showAndWait(*form, page));
        QCOMPARE(form->WebBrowser1->title(),
                 u"done:denied,refused,refused,refused,refused,refused"_qs);
        QCOMPARE(none.seen, QStringList());
    }
};

QTEST_MAIN(TestPreviewSafety)
#include "tst_previewsafety.moc"
