#include "PreviewSafety.h"

#include "Browser.h"

#include <QByteArray>
#include <QWebEngineUrlScheme>

void PreviewSafety::beforeApplication()
{
    // A local scheme without host: pages under it may show each other's
    // files but, with local file access off, not read them.
    QWebEngineUrlScheme scheme(Browser::kLocalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);

    // WebRTC's sockets pass no request filter. Its UDP goes only through a
    // proxy and its TCP through one that cannot be reached: nothing is
    // looked up, so the proxy's name never leaves the machine.
    const QByteArray ours
        = QByteArrayLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                            " --proxy-server=http://proxy.invalid:1 --proxy-bypass-list=<-loopback>"
                            " --host-resolver-rules=\"MAP * ~NOTFOUND\"");
    const QByteArray own = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", own.isEmpty() ? ours : own + ' ' + ours);
}
