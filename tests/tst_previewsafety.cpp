#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Form1.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "WindowSteps.h"

#include <QDir>
#include <QImage>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using namespace WindowSteps;

namespace {

const QByteArray kSecret = "root:x:0:0:SECRET-LINE";

// A page whose script tries one thing and ends by reporting what it got in
// its title; leak() also tries to send it to the listener.
QByteArray hostilePage(const QString &script, quint16 port, quint16 udpPort,
                       const QString &head = QString())
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>start</title>%4</head>"
               "<body><a id=\"link\" href=\"other.html\">other</a>"
               "<form id=\"form\" action=\"other.html\"><input name=\"q\" value=\"x\"></form>"
               "<script>const PORT = %1, UPORT = %2;"
               "const send = what => { try { new WebSocket('ws://127.0.0.1:' + PORT + '/?'"
               " + encodeURIComponent(what)); } catch (e) {} };"
               "const done = what => { document.title = 'done:' + what; };"
               "const leak = what => { send(String(what)); done(what); };"
               "const after = (ms, then) => setTimeout(then, ms);\n%3</script></body></html>")
        .arg(port)
        .arg(udpPort)
        .arg(script, head)
        .toUtf8();
}

} // namespace

class TestPreviewSafety : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_site;
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;

    QString site(const QString &name) const { return m_site->filePath(name); }

    // Shows a page of the site the way the open command does, and waits
    // for its script's report.
    bool showAndWait(Form1 &form, const QString &page)
    {
        form.WebBrowser1->Navigate(page);
        return QTest::qWaitFor([&] { return form.WebBrowser1->title().startsWith(u"done"_qs); },
                               kTimeout);
    }

    // What reached the listeners once the page's last tries have had time
    // to arrive.
    bool nothingReceived()
    {
        QTest::qWait(500);
        return m_connections == 0 && m_datagrams == 0;
    }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QVERIFY(m_tcp.listen(QHostAddress::LocalHost, 0));
        connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                ++m_connections;
                socket->deleteLater();
            }
        });
        QVERIFY(m_udp.bind(QHostAddress::LocalHost, 0));
        connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_datagrams;
            }
        });
    }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_site = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_site->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
        QVERIFY(QFile::copy(QStringLiteral(ZELK_RESOURCES "/zelk.ini"),
                            m_programDir->filePath(u"zelk.ini"_qs)));
        AppDir::setOverride(m_programDir->path());
        for (const char *folder : { "pages", "css", "img", "js", "frames", "fonts", "secret" })
            QVERIFY(QDir(m_site->path()).mkdir(QString::fromLatin1(folder)));
        QVERIFY(writeFile(site(u"secret/passwd"_qs), kSecret + '\n'));
        QVERIFY(writeFile(site(u"secret/data.json"_qs), "{ \"line\": \"" + kSecret + "\" }"));
        // Files that parse as a style sheet and as a script, under other names.
        QVERIFY(writeFile(site(u"secret/notes.txt"_qs), "p { content: \"" + kSecret + "\" }"));
        QVERIFY(writeFile(site(u"secret/config.txt"_qs), "window.leaked = '" + kSecret + "';"));
        // Without a doctype a page takes a style sheet whatever its type.
        QVERIFY(writeFile(site(u"pages/quirks.html"_qs),
                          "<html><head><link rel=\"stylesheet\" href=\"../secret/notes.txt\">"
                          "</head><body><script>window.onload = () => { let t = 'none';"
                          " try { t = [...document.styleSheets[0].cssRules]"
                          ".map(r => r.cssText).join(); } catch (e) { t = 'refused'; }"
                          " parent.postMessage(t || 'refused', '*'); };</script></body></html>"));
        QVERIFY(writeFile(site(u"pages/other.html"_qs), "<title>other</title><p>other</p>"));
        m_connections = 0;
        m_datagrams = 0;
    }

    void cleanup() { AppDir::setOverride({}); }

    void aPageReadsNoLocalFile_data()
    {
        QTest::addColumn<QString>("script");

        QTest::newRow("fetch") << u"fetch('../secret/passwd').then(r => r.text())"
                                  ".then(leak, () => done('refused'));"_qs;
        QTest::newRow("fetch of a file URL")
            << u"fetch('file://' + location.pathname.replace('pages/hostile.html',"
               " 'secret/passwd')).then(r => r.text()).then(leak, () => done('refused'));"_qs;
        QTest::newRow("fetch of a folder") << u"fetch('../secret/').then(r => r.text())"
                                              ".then(leak, () => done('refused'));"_qs;
        QTest::newRow("synchronous XMLHttpRequest")
            << u"try { const x = new XMLHttpRequest(); x.open('GET', '../secret/passwd', false);"
               " x.send(); leak(x.responseText); } catch (e) { done('refused'); }"_qs;
        QTest::newRow("asynchronous XMLHttpRequest")
            << u"const x = new XMLHttpRequest(); x.open('GET', '../secret/passwd');"
               " x.onload = () => leak(x.responseText); x.onerror = () => done('refused');"
               " x.send();"_qs;
        QTest::newRow("an iframe's contents")
            << u"const f = document.createElement('iframe'); f.src = '../secret/passwd';"
               " f.onload = () => { try { leak(f.contentDocument.body.innerText); }"
               " catch (e) { done('refused'); } }; document.body.appendChild(f);"_qs;
        QTest::newRow("a frame's window by index")
            << u"const f = document.createElement('iframe'); f.src = '../secret/passwd';"
               " f.onload = () => { try { leak(window[0].document.documentElement.outerHTML); }"
               " catch (e) { done('refused'); } }; document.body.appendChild(f);"_qs;
        QTest::newRow("a window's contents")
            << u"const w = window.open('../secret/passwd'); after(1000, () => {"
               " try { leak(w.document.body.innerText); } catch (e) { done('refused'); } });"_qs;
        QTest::newRow("a JSON module")
            << u"import('../secret/data.json', { assert: { type: 'json' } })"
               ".then(m => leak(JSON.stringify(m.default)), () => done('refused'));"_qs;
        QTest::newRow("a CSS module")
            << u"import('../secret/passwd', { assert: { type: 'css' } })"
               ".then(m => leak([...m.default.cssRules].map(r => r.cssText).join()),"
               " () => done('refused'));"_qs;
        QTest::newRow("a module script")
            << u"import('../secret/passwd').then(() => leak('ran'), () => done('refused'));"_qs;
        QTest::newRow("a style sheet's rules")
            << u"window.onmessage = e => leak(e.data); const f = document.createElement('iframe');"
               " f.src = 'quirks.html'; document.body.appendChild(f);"_qs;
        QTest::newRow("a script's globals")
            << u"const s = document.createElement('script'); s.src = '../secret/config.txt';"
               " s.onload = () => leak(window.leaked); s.onerror = () => done('refused');"
               " document.head.appendChild(s);"_qs;
        QTest::newRow("a worker") << u"try { const w = new Worker('../secret/passwd');"
                                     " w.onerror = () => done('refused'); }"
                                     " catch (e) { done('refused'); }"_qs;
    }

    void aPageReadsNoLocalFile()
    {
        QFETCH(QString, script);
        QVERIFY(writeFile(site(u"pages/hostile.html"_qs),
                          hostilePage(script, m_tcp.serverPort(), m_udp.localPort())));
        auto form = start();
        QVERIFY(showAndWait(*form, site(u"pages/hostile.html"_qs)));
        const QString title = form->WebBrowser1->title();
        QVERIFY2(!title.contains(u"SECRET"_qs), qPrintable(title));
        // A folder's listing would name its files.
        QVERIFY2(!title.contains(u"passwd"_qs), qPrintable(title));
        QVERIFY(nothingReceived());
    }

    void aPageReachesNoNetworkAddress_data()
    {
        QTest::addColumn<QString>("script");

        QTest::newRow("WebSocket") << u"const s = new WebSocket('ws://127.0.0.1:' + PORT);"
                                      " s.onclose = () => done('closed');"_qs;
        QTest::newRow("fetch") << u"fetch('http://127.0.0.1:' + PORT + '/f')"
                                  ".then(() => done('sent'), () => done('refused'));"_qs;
        QTest::newRow("fetch by name") << u"fetch('http://localhost:' + PORT + '/f')"
                                          ".then(() => done('sent'), () => done('refused'));"_qs;
        QTest::newRow("XMLHttpRequest")
            << u"const x = new XMLHttpRequest(); x.open('POST', 'http://127.0.0.1:' + PORT);"
               " x.onloadend = () => done('ended'); x.send('leak');"_qs;
        QTest::newRow("image") << u"const i = new Image(); i.onerror = () => done('refused');"
                                  " i.onload = () => done('sent');"
                                  " i.src = 'http://127.0.0.1:' + PORT + '/i.png';"_qs;
        QTest::newRow("form")
            << u"const f = document.getElementById('form');"
               " f.action = 'http://127.0.0.1:' + PORT + '/form'; f.method = 'post';"
               " f.submit(); after(3000, () => done('submitted'));"_qs;
        QTest::newRow("navigation") << u"location.href = 'http://127.0.0.1:' + PORT + '/nav';"
                                       " after(3000, () => done('stayed'));"_qs;
        QTest::newRow("window.open") << u"window.open('http://127.0.0.1:' + PORT + '/w');"
                                        " after(3000, () => done('opened'));"_qs;
        QTest::newRow("prefetch")
            << u"for (const rel of ['prefetch', 'preconnect', 'dns-prefetch', 'preload']) {"
               " const l = document.createElement('link'); l.rel = rel; l.as = 'fetch';"
               " l.href = 'http://127.0.0.1:' + PORT + '/' + rel; document.head.appendChild(l); }"
               " after(3000, () => done('linked'));"_qs;
        QTest::newRow("sendBeacon")
            << u"navigator.sendBeacon('http://127.0.0.1:' + PORT + '/b', 'leak');"
               " after(3000, () => done('beaconed'));"_qs;
        QTest::newRow("a ping") << u"const a = document.getElementById('link');"
                                   " a.ping = 'http://127.0.0.1:' + PORT + '/ping'; a.click();"
                                   " after(3000, () => done('pinged'));"_qs;
        QTest::newRow("WebRTC STUN and TURN")
            << u"for (const urls of ['stun:127.0.0.1:' + UPORT,"
               " 'turn:127.0.0.1:' + UPORT + '?transport=udp',"
               " 'turn:127.0.0.1:' + PORT + '?transport=tcp']) {"
               " const pc = new RTCPeerConnection({ iceServers: [{ urls, username: 'u',"
               " credential: 'c' }] }); pc.createDataChannel('d');"
               " pc.createOffer().then(o => pc.setLocalDescription(o)); }"
               " after(4000, () => done('gathered'));"_qs;
    }

    void aPageReachesNoNetworkAddress()
    {
        QFETCH(QString, script);
        QVERIFY(writeFile(site(u"pages/hostile.html"_qs),
                          hostilePage(script, m_tcp.serverPort(), m_udp.localPort())));
        auto form = start();
        QVERIFY(showAndWait(*form, site(u"pages/hostile.html"_qs)));
        QVERIFY2(
            nothingReceived(),
            qPrintable(u"%1 connections, %2 datagrams"_qs.arg(m_connections).arg(m_datagrams)));
        QCOMPARE(QUrl(form->WebBrowser1->LocationURL()),
                 QUrl::fromLocalFile(site(u"pages/hostile.html"_qs)));
    }

    void aScriptCannotNavigateThePreview_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("head");

        QTest::newRow("location") << u"location.href = 'other.html';"_qs << QString();
        QTest::newRow("location.replace")
            << u"location.replace('../secret/passwd');"_qs << QString();
        QTest::newRow("history") << u"history.back();"_qs << QString();
        QTest::newRow("history.pushState")
            << u"try { history.pushState(null, '', '../secret/passwd'); } catch (e) {}"_qs
            << QString();
        QTest::newRow("timed refresh")
            << QString() << u"<meta http-equiv=\"refresh\" content=\"0; url=other.html\">"_qs;
        QTest::newRow("click() on a link")
            << u"document.getElementById('link').click();"_qs << QString();
        QTest::newRow("form submit")
            << u"document.getElementById('form').submit();"_qs << QString();
        QTest::newRow("a folder") << u"location.href = '../secret/';"_qs << QString();
    }

    void aScriptCannotNavigateThePreview()
    {
        QFETCH(QString, script);
        QFETCH(QString, head);
        const QString hostile = site(u"pages/hostile.html"_qs);
        QVERIFY(writeFile(hostile,
                          hostilePage(u"after(0, () => { %1 });"
                                      " after(5000, () => done('stayed'));"_qs.arg(script),
                                      m_tcp.serverPort(), m_udp.localPort(), head)));
        auto form = start();
        // A page before it in the history, for history.back().
        form->WebBrowser1->Navigate(site(u"pages/other.html"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"other"_qs, kTimeout);
        QVERIFY(showAndWait(*form, hostile));
        QCOMPARE(form->WebBrowser1->title(), u"done:stayed"_qs);
        QCOMPARE(QUrl(form->WebBrowser1->LocationURL()).adjusted(QUrl::RemoveFragment),
                 QUrl::fromLocalFile(hostile));

        // So the edit command loads only the page that was reached.
        form->Command4_Click();
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(hostile));
    }

    void aLinkTheUserClicksNavigates()
    {
        const QString page = site(u"pages/link.html"_qs);
        QVERIFY(writeFile(page,
                          "<!DOCTYPE html><title>link</title><body style=\"margin:0\">"
                          "<a href=\"other.html\" style=\"display:block;height:200px\">"
                          "other</a></body>"));
        auto form = start();
        form->WebBrowser1->Navigate(page);
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"link"_qs, kTimeout);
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
        QTest::qWait(1000);
        QString text;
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
        QVERIFY(QFile::link(u"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"_qs,
                            site(u"fonts/gothic.ttf"_qs)));
        QVERIFY(writeFile(site(u"pages/same.js"_qs), "window.same = 'same';"));
        QVERIFY(writeFile(site(u"frames/frame.html"_qs),
                          "<link rel=\"stylesheet\" href=\"../css/frame.css\"><body></body>"));
        const QString page = site(u"pages/index.html"_qs);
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

        const auto pixelsShow = [&] {
            const QImage shown = form->WebBrowser1->grab().toImage();
            return shown.pixelColor(20, 20) == QColor(Qt::red)
                && shown.pixelColor(80, 20) == QColor(Qt::blue)
                && shown.pixelColor(20, 60) == QColor(Qt::green);
        };
        QVERIFY(QTest::qWaitFor(pixelsShow, kTimeout));
    }

    void permissionsAreRefusedWithoutAQuestion()
    {
        const QString page = site(u"pages/asks.html"_qs);
        QVERIFY(writeFile(
            page,
            hostilePage(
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
                m_tcp.serverPort(), m_udp.localPort())));
        auto form = start();
        ModalAnswers none({});
        QVERIFY(showAndWait(*form, page));
        QCOMPARE(form->WebBrowser1->title(),
                 u"done:denied,refused,refused,refused,refused,refused"_qs);
        QCOMPARE(none.seen, QStringList());
    }
};

QTEST_MAIN(TestPreviewSafety)
#include "tst_previewsafety.moc"
