/*
 * Builds a web page on a profile of its own, switches engine features off, refuses what the page
 * asks permission for, and decides which navigations of the main frame go ahead. Two pieces of
 * state feed that decision: triggerAction notes a Back or Forward asked for by the program, and
 * eventFilter times the last click or key inside the page's view. acceptNavigationRequest uses
 * each up as it reads it, so one click or one history step lets one navigation through.
 */
#include "PreviewPage.h"

#include "Browser.h"
#include "LocalFileHandler.h"
#include "RequestFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// A link's navigation reaches the page a moment after the click that made
// it; a script's navigation long after the user's last click is its own.
constexpr qint64 kUserActionWindowMs = 2000;

// A profile made without a storage name is off the record. The filter and the scheme handler
// become its children, so they live as long as the profile whose requests they serve.
QWebEngineProfile *newProfile(LocalFileHandler *localFiles)
{
    auto *profile = new QWebEngineProfile;
    profile->setUrlRequestInterceptor(new RequestFilter(profile));
    localFiles->setParent(profile);
    profile->installUrlSchemeHandler(Browser::kLocalScheme, localFiles);
    return profile;
}

} // namespace

PreviewPage::PreviewPage(QObject *parent)
    : PreviewPage(new LocalFileHandler, parent)
{
}

PreviewPage::PreviewPage(LocalFileHandler *localFiles, QObject *parent)
    : QWebEnginePage(newProfile(localFiles), parent)
{
    // The profile goes with the page, once the page has let go of it.
    QWebEngineProfile *own = profile();
    // destroyed comes from QObject's destructor, after QWebEnginePage's own has run. The pointer
    // is captured by value because profile() can no longer be called by then.
    connect(this, &QObject::destroyed, [own] { delete own; });

    QWebEngineSettings *rules = settings();
    // Pages of the local scheme load each other's files for showing only.
    rules->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    rules->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    rules->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    rules->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    rules->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    rules->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    rules->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    rules->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    rules->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    rules->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Unlike its neighbours this attribute is itself a restriction, so true is the strict value.
    rules->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    rules->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    rules->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    rules->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    rules->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // A dropped file is opened as a document by the program, not shown here.
    rules->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    rules->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });

    // The filter sits on the application because input goes to a widget the view creates inside
    // itself, not to the view or the page. eventFilter therefore sees the whole program's events
    // and picks out the view's.
    QCoreApplication::instance()->installEventFilter(this);
}

void PreviewPage::triggerAction(WebAction action, bool checked)
{
    // Noted before the base call, which starts the navigation that acceptNavigationRequest then
    // checks.
    if (action == Back || action == Forward)
        m_historyStepAsked = true;
    QWebEnginePage::triggerAction(action, checked);
}

bool PreviewPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // A frame's loads are the page's own, and the request filter keeps them
    // to local files.
    if (!isMainFrame)
        return true;
    switch (type) {
    case NavigationTypeTyped:
        return true;
    case NavigationTypeReload:
        // With page.html#a shown, a reload of page.html#b passes, as both sides lose their
        // fragment; another file's address does not.
        return url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
    case NavigationTypeBackForward:
        // Reads and clears the flag in one step, so a script's history.back() after the program's
        // own step finds it false.
        return std::exchange(m_historyStepAsked, false);
    case NavigationTypeLinkClicked:
        return takeUserAction();
    // Submitted forms, redirects and script navigations end here.
    default:
        return false;
    }
}

QWebEnginePage *PreviewPage::createWindow(WebWindowType)
{
    return nullptr;
}

bool PreviewPage::eventFilter(QObject *watched, QEvent *event)
{
    // A link is followed when the mouse button comes up, but a key activates the focused element
    // as it goes down.
    const bool action = event->type() == QEvent::MouseButtonRelease
        || (event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter
                || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space));
    if (action) {
        const QWebEngineView *view = QWebEngineView::forPage(this);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (view && widget && view->isAncestorOf(widget))
            m_userAction.start();
    }
    return QWebEnginePage::eventFilter(watched, event);
}

bool PreviewPage::takeUserAction()
{
    // The timer is invalid before the first action and after each use, and elapsed() means nothing
    // then, so isValid() is asked first. A navigation 1999 ms after the click passes, one at 2000
    // ms does not.
    const bool recent = m_userAction.isValid() && m_userAction.elapsed() < kUserActionWindowMs;
    m_userAction.invalidate();
    return recent;
}
