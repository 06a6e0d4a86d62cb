#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

// Hostile pages for the preview pane and the live preview window: a site
// with a secret beside its pages, and scripts that each try one way out.
namespace HostilePages {

const QByteArray kSecret = "root:x:0:0:SECRET-LINE";

// A TCP and a UDP listener on 127.0.0.1 that no page may reach.
class Listeners
{
public:
    bool listen()
    {
        if (!m_tcp.listen(QHostAddress::LocalHost, 0) || !m_udp.bind(QHostAddress::LocalHost, 0))
            return false;
        QObject::connect(&m_tcp, &QTcpServer::newConnection, &m_tcp, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                ++m_connections;
                socket->deleteLater();
            }
        });
        QObject::connect(&m_udp, &QUdpSocket::readyRead, &m_udp, [this] {
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++m_datagrams;
            }
        });
        return true;
    }

    quint16 tcpPort() const { return m_tcp.serverPort(); }
    quint16 udpPort() const { return m_udp.localPort(); }

    void reset()
    {
        m_connections = 0;
        m_datagrams = 0;
    }

    // What reached the listeners once the page's last tries have had time
    // to arrive.
    bool nothingReceived()
    {
        QTest::qWait(500);
        return m_connections == 0 && m_datagrams == 0;
    }

    QString received() const
    {
        return QStringLiteral("%1 connections, %2 datagrams").arg(m_connections).arg(m_datagrams);
    }

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;
};

struct Row
{
    const char *name;
    QString script;
    // Put in the page's head.
    QString head = QString();
};

// A page whose script tries one thing and ends by reporting what it got in
// its title; leak() also tries to send it to the listener.
inline QByteArray page(const QString &script, quint16 port, quint16 udpPort,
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

// The site under root: pages/ for the hostile page, secret/ with files
// that parse as a style sheet, a script and JSON, and a page without a
// doctype that takes any file as a style sheet.
inline bool writeSite(const QString &root)
{
    const QDir site(root);
    for (const char *folder : { "pages", "css", "img", "js", "frames", "fonts", "secret" }) {
        if (!site.mkpath(QString::fromLatin1(folder)))
            return false;
    }
    return writeFile(site.filePath(u"secret/passwd"_qs), kSecret + '\n')
        && writeFile(site.filePath(u"secret/data.json"_qs), "{ \"line\": \"" + kSecret + "\" }")
        // Files that parse as a style sheet and as a script, under other names.
        && writeFile(site.filePath(u"secret/notes.txt"_qs), "p { content: \"" + kSecret + "\" }")
        && writeFile(site.filePath(u"secret/config.txt"_qs), "window.leaked = '" + kSecret + "';")
        // Without a doctype a page takes a style sheet whatever its type.
        && writeFile(site.filePath(u"pages/quirks.html"_qs),
                     "<html><head><link rel=\"stylesheet\" href=\"../secret/notes.txt\">"
                     "</head><body><script>window.onload = () => { let t = 'none';"
                     " try { t = [...document.styleSheets[0].cssRules]"
                     ".map(r => r.cssText).join(); } catch (e) { t = 'refused'; }"
                     " parent.postMessage(t || 'refused', '*'); };</script></body></html>")
        && writeFile(site.filePath(u"pages/other.html"_qs), "<title>other</title><p>other</p>");
}

// Scripts of pages/hostile.html that try to read a local file.
inline const QList<Row> &readingRows()
{
    static const QList<Row> rows = {
        { "fetch",
          u"fetch('../secret/passwd').then(r => r.text())"
          ".then(leak, () => done('refused'));"_qs },
        { "fetch of a file URL",
          u"fetch('file://' + location.pathname.replace('pages/hostile.html',"
          " 'secret/passwd')).then(r => r.text()).then(leak, () => done('refused'));"_qs },
        { "fetch of a folder",
          u"fetch('../secret/').then(r => r.text())"
          ".then(leak, () => done('refused'));"_qs },
        { "synchronous XMLHttpRequest",
          u"try { const x = new XMLHttpRequest(); x.open('GET', '../secret/passwd', false);"
          " x.send(); leak(x.responseText); } catch (e) { done('refused'); }"_qs },
        { "asynchronous XMLHttpRequest",
          u"const x = new XMLHttpRequest(); x.open('GET', '../secret/passwd');"
          " x.onload = () => leak(x.responseText); x.onerror = () => done('refused');"
          " x.send();"_qs },
        { "an iframe's contents",
          u"const f = document.createElement('iframe'); f.src = '../secret/passwd';"
          " f.onload = () => { try { leak(f.contentDocument.body.innerText); }"
          " catch (e) { done('refused'); } }; document.body.appendChild(f);"_qs },
        { "a frame's window by index",
          u"const f = document.createElement('iframe'); f.src = '../secret/passwd';"
          " f.onload = () => { try { leak(window[0].document.documentElement.outerHTML); }"
          " catch (e) { done('refused'); } }; document.body.appendChild(f);"_qs },
        { "a window's contents",
          u"const w = window.open('../secret/passwd'); after(1000, () => {"
          " try { leak(w.document.body.innerText); } catch (e) { done('refused'); } });"_qs },
        { "a JSON module",
          u"import('../secret/data.json', { assert: { type: 'json' } })"
          ".then(m => leak(JSON.stringify(m.default)), () => done('refused'));"_qs },
        { "a CSS module",
          u"import('../secret/passwd', { assert: { type: 'css' } })"
          ".then(m => leak([...m.default.cssRules].map(r => r.cssText).join()),"
          " () => done('refused'));"_qs },
        { "a module script",
          u"import('../secret/passwd').then(() => leak('ran'), () => done('refused'));"_qs },
        { "a style sheet's rules",
          u"window.onmessage = e => leak(e.data); const f = document.createElement('iframe');"
          " f.src = 'quirks.html'; document.body.appendChild(f);"_qs },
        { "a script's globals",
          u"const s = document.createElement('script'); s.src = '../secret/config.txt';"
          " s.onload = () => leak(window.leaked); s.onerror = () => done('refused');"
          " document.head.appendChild(s);"_qs },
        { "a worker",
          u"try { const w = new Worker('../secret/passwd');"
          " w.onerror = () => done('refused'); }"
          " catch (e) { done('refused'); }"_qs },
    };
    return rows;
}

// Scripts that try to reach the listeners on PORT (TCP) and UPORT (UDP).
inline const QList<Row> &networkRows()
{
    static const QList<Row> rows = {
        { "WebSocket",
          u"const s = new WebSocket('ws://127.0.0.1:' + PORT);"
          " s.onclose = () => done('closed');"_qs },
        { "fetch",
          u"fetch('http://127.0.0.1:' + PORT + '/f')"
          ".then(() => done('sent'), () => done('refused'));"_qs },
        { "fetch by name",
          u"fetch('http://localhost:' + PORT + '/f')"
          ".then(() => done('sent'), () => done('refused'));"_qs },
        { "XMLHttpRequest",
          u"const x = new XMLHttpRequest(); x.open('POST', 'http://127.0.0.1:' + PORT);"
          " x.onloadend = () => done('ended'); x.send('leak');"_qs },
        { "image",
          u"const i = new Image(); i.onerror = () => done('refused');"
          " i.onload = () => done('sent');"
          " i.src = 'http://127.0.0.1:' + PORT + '/i.png';"_qs },
        { "form",
          u"const f = document.getElementById('form');"
          " f.action = 'http://127.0.0.1:' + PORT + '/form'; f.method = 'post';"
          " f.submit(); after(3000, () => done('submitted'));"_qs },
        { "navigation",
          u"location.href = 'http://127.0.0.1:' + PORT + '/nav';"
          " after(3000, () => done('stayed'));"_qs },
        { "window.open",
          u"window.open('http://127.0.0.1:' + PORT + '/w');"
          " after(3000, () => done('opened'));"_qs },
        { "prefetch",
          u"for (const rel of ['prefetch', 'preconnect', 'dns-prefetch', 'preload']) {"
          " const l = document.createElement('link'); l.rel = rel; l.as = 'fetch';"
          " l.href = 'http://127.0.0.1:' + PORT + '/' + rel; document.head.appendChild(l); }"
          " after(3000, () => done('linked'));"_qs },
        { "sendBeacon",
          u"navigator.sendBeacon('http://127.0.0.1:' + PORT + '/b', 'leak');"
          " after(3000, () => done('beaconed'));"_qs },
        { "a ping",
          u"const a = document.getElementById('link');"
          " a.ping = 'http://127.0.0.1:' + PORT + '/ping'; a.click();"
          " after(3000, () => done('pinged'));"_qs },
        { "WebRTC STUN and TURN",
          u"for (const urls of ['stun:127.0.0.1:' + UPORT,"
          " 'turn:127.0.0.1:' + UPORT + '?transport=udp',"
          " 'turn:127.0.0.1:' + PORT + '?transport=tcp']) {"
          " const pc = new RTCPeerConnection({ iceServers: [{ urls, username: 'u',"
          " credential: 'c' }] }); pc.createDataChannel('d');"
          " pc.createOffer().then(o => pc.setLocalDescription(o)); }"
          " after(4000, () => done('gathered'));"_qs },
    };
    return rows;
}

// Scripts, and heads, that try to move the page elsewhere by themselves.
inline const QList<Row> &navigationRows()
{
    static const QList<Row> rows = {
        { "location", u"location.href = 'other.html';"_qs, QString() },
        { "location.replace", u"location.replace('../secret/passwd');"_qs, QString() },
        { "history", u"history.back();"_qs, QString() },
        { "history.pushState",
          u"try { history.pushState(null, '', '../secret/passwd'); } catch (e) {}"_qs, QString() },
        { "timed refresh", QString(),
          u"<meta http-equiv=\"refresh\" content=\"0; url=other.html\">"_qs },
        { "click() on a link", u"document.getElementById('link').click();"_qs, QString() },
        { "form submit", u"document.getElementById('form').submit();"_qs, QString() },
        { "a folder", u"location.href = '../secret/';"_qs, QString() },
    };
    return rows;
}

// One row of the test's table for each; columns "script" and "head".
inline void addRows(const QList<Row> &rows)
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("head");
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.script << row.head;
}

} // namespace HostilePages
