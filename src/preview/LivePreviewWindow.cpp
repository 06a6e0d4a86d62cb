#include "LivePreviewWindow.h"

#include "AppDir.h"
#include "Browser.h"
#include "LivePage.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

namespace {

constexpr int kPauseMs = 300;
constexpr int kLongestWaitMs = 1000;
// A loading page's renderer answers a question between its tasks, however
// long the whole load takes (a 10 MB page with many images takes a minute);
// one that has neither answered nor moved its load on for this long runs a
// script that does not end. A big text is laid out in tasks that last long,
// so it gets longer.
constexpr int kProbeMs = 1000;
constexpr int kHungAfterMs = 8000;
constexpr qint64 kHungAfterMsPerMByte = 10000;
// A page that has loaded but is not drawn by then is shown as it is.
constexpr int kPaintWaitMs = 2000;
constexpr int kPaintPollMs = 8;
constexpr int kBlankFrames = 6;
constexpr int kSurfaceFrameWaitMs = 100;
constexpr int kMaxMessages = 100;
constexpr int kShownMessageRows = 5;

const QString kUntitled = QStringLiteral("無題");

bool isHtmlName(const QString &name)
{
    static const QStringList kSuffixes = { QStringLiteral("html"), QStringLiteral("htm"),
                                           QStringLiteral("shtml"), QStringLiteral("xhtml") };
    return kSuffixes.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

} // namespace

LivePreviewWindow::LivePreviewWindow(TextSource text, QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_text(std::move(text))
    , m_stack(new QStackedLayout)
    , m_views { new QWebEngineView, new QWebEngineView }
    , m_foot(new QLabel)
    , m_list(new QListWidget)
{
    resize(800, 600);

    auto *back = new QPushButton(QStringLiteral("編集中の文書に戻る(&B)"));
    back->setFocusPolicy(Qt::TabFocus);
    connect(back, &QPushButton::clicked, this, &LivePreviewWindow::showLiveDocument);
    auto *reload = new QAction(this);
    reload->setShortcut(Qt::Key_F5);
    connect(reload, &QAction::triggered, this, &LivePreviewWindow::showLiveDocument);
    addAction(reload);

    m_foot->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setMaximumHeight(m_list->fontMetrics().height() * kShownMessageRows
                             + 2 * m_list->frameWidth());
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (const int line = item->data(Qt::UserRole).toInt(); line > 0)
            emit lineActivated(line);
    });

    auto *row = new QHBoxLayout;
    row->addWidget(back);
    row->addWidget(m_foot, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_stack, 1);
    layout->addLayout(row);
    layout->addWidget(m_list);

    // The shown page is on top; the one under it is on screen only once the
    // next refresh is parsed, so that it lays out and paints before it is raised.
    m_stack->setStackingMode(QStackedLayout::StackAll);
    for (int slot = 0; slot < 2; ++slot) {
        m_stack->addWidget(m_views[slot]);
        freshPage(slot);
    }
    m_stack->setCurrentWidget(m_views[m_shown]);
    setUnder(1 - m_shown, false);

    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kLongestWaitMs);
    m_probe.setInterval(kProbeMs);
    connect(&m_pause, &QTimer::timeout, this, &LivePreviewWindow::refreshWhenFree);
    connect(&m_deadline, &QTimer::timeout, this, &LivePreviewWindow::refreshWhenFree);
    connect(&m_probe, &QTimer::timeout, this, &LivePreviewWindow::probePending);

    showDocument({});
}

LivePreviewWindow::~LivePreviewWindow()
{
    // Answers that come while the pages go find no refresh to finish.
    ++m_generation;
    m_refreshing = false;
    delete m_views[0];
    delete m_views[1];
}

void LivePreviewWindow::showDocument(const NativePath &path)
{
    const NativePath file = path.isEmpty()
        ? NativePath(QDir(AppDir::path()).filePath(kUntitled + QStringLiteral(".html")))
        : path.absolute();
    setWindowTitle(QStringLiteral("プレビュー - ")
                   + (path.isEmpty() ? kUntitled : QFileInfo(file.display()).fileName()));
    m_address = Browser::shownUrlOf(file.url());
    m_type = isHtmlName(file.display()) ? QByteArrayLiteral("text/html; charset=utf-8")
                                        : QByteArrayLiteral("text/plain; charset=utf-8");
    m_showingFile = false;
    setFootNote({});
    m_pause.stop();
    m_deadline.stop();
    refreshWhenFree();
}

void LivePreviewWindow::textChanged()
{
    if (!isVisible()) {
        m_due = true;
        return;
    }
    m_pause.start();
    if (!m_deadline.isActive())
        m_deadline.start();
}

void LivePreviewWindow::showLiveDocument()
{
    m_showingFile = false;
    setFootNote({});
    refreshWhenFree();
}

QWebEnginePage *LivePreviewWindow::shownPage() const
{
    return m_pages[m_shown];
}

QString LivePreviewWindow::footNote() const
{
    return m_foot->text();
}

QStringList LivePreviewWindow::messages() const
{
    QStringList texts;
    for (int row = 0; row < m_list->count(); ++row)
        texts.append(m_list->item(row)->text());
    return texts;
}

void LivePreviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_due)
        refreshWhenFree();
}

void LivePreviewWindow::closeEvent(QCloseEvent *event)
{
    emit closing();
    QWidget::closeEvent(event);
}

void LivePreviewWindow::refreshWhenFree()
{
    m_pause.stop();
    m_deadline.stop();
    if (m_refreshing || m_showingFile || !isVisible()) {
        m_due = true;
        return;
    }
    startRefresh();
}

void LivePreviewWindow::startRefresh()
{
    m_due = false;
    m_refreshing = true;
    ++m_generation;
    const int pending = 1 - m_shown;
    m_messages[pending].clear();
    // What the engine last told of the shown page's scroll, until the page
    // itself answers: a hung page never does.
    m_scroll = m_pages[m_shown]->scrollPosition();
    const int generation = m_generation;
    m_pages[m_shown]->runJavaScript(QStringLiteral("[scrollX, scrollY]"),
                                    QWebEngineScript::ApplicationWorld,
                                    [this, generation](const QVariant &answer) {
                                        const QVariantList at = answer.toList();
                                        if (generation == m_generation && at.size() == 2)
                                            m_scroll = QPointF(at[0].toDouble(), at[1].toDouble());
                                    });
    const QByteArray text = m_text();
    m_hungAfterMs = kHungAfterMs + text.size() * kHungAfterMsPerMByte / (1024 * 1024);
    m_lastAnswer.start();
    m_probe.start();
    setUnder(pending, true);
    m_pages[pending]->showText(m_address, text, m_type);
    waitForParse(generation);
}

void LivePreviewWindow::waitForParse(int generation)
{
    // Shown once parsed and painted: the images and style sheets that are
    // still loading, or missing, come in on screen as in any browser.
    LivePage *page = m_pages[1 - m_shown];
    page->runJavaScript(
        QStringLiteral("window.zelkLoad === %1 && document.readyState !== 'loading'")
            .arg(page->loadNumber()),
        QWebEngineScript::ApplicationWorld, [this, generation](const QVariant &parsed) {
            if (generation != m_generation || !m_refreshing)
                return;
            m_lastAnswer.start();
            if (parsed.toBool())
                documentParsed(generation);
            else if (m_parsedGeneration != generation)
                QTimer::singleShot(kPaintPollMs, this, [this, generation] {
                    if (generation == m_generation && m_refreshing)
                        waitForParse(generation);
                });
        });
}

void LivePreviewWindow::documentParsed(int generation)
{
    if (m_parsedGeneration == generation)
        return;
    m_parsedGeneration = generation;
    m_loaded.start();
    // Still under the shown page: it lays the whole text out once and draws.
    m_views[1 - m_shown]->show();
    restoreScrollAndWait(generation);
}

void LivePreviewWindow::restoreScrollAndWait(int generation)
{
    // In a world of its own: the page's scripts neither see nor fake the mark.
    m_pages[1 - m_shown]->runJavaScript(
        QStringLiteral("window.scrollTo(%1, %2); window.zelkFrames = 0;"
                       " { const count = () => { if (++window.zelkFrames < %3)"
                       " requestAnimationFrame(count); }; requestAnimationFrame(count); }")
            .arg(m_scroll.x())
            .arg(m_scroll.y())
            .arg(kBlankFrames),
        QWebEngineScript::ApplicationWorld, [this, generation](const QVariant &) {
            if (generation == m_generation && m_refreshing)
                waitForPaint(generation);
        });
}

void LivePreviewWindow::probePending()
{
    const int pending = 1 - m_shown;
    if (m_lastAnswer.elapsed() > m_hungAfterMs) {
        abandonRefresh(QStringLiteral("ページが応答しません (終わらないスクリプトがあるようです)。"
                                      "次の変更は新しいページで表示します。"));
        freshPage(pending);
        refreshWhenDue();
        return;
    }
    const int generation = m_generation;
    m_pages[pending]->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                                    [this, generation](const QVariant &) {
                                        if (generation == m_generation)
                                            m_lastAnswer.start();
                                    });
}

void LivePreviewWindow::waitForPaint(int generation)
{
    // The engine tells of a document's first paint once it has reached the
    // screen. A page that paints nothing has none: after some frames it has
    // shown its blank.
    m_pages[1 - m_shown]->runJavaScript(
        QStringLiteral("window.zelkFrames >= 2 && (performance.getEntriesByType('paint').length > 0"
                       " || window.zelkFrames >= %1)")
            .arg(kBlankFrames),
        QWebEngineScript::ApplicationWorld, [this, generation](const QVariant &painted) {
            if (generation != m_generation || !m_refreshing)
                return;
            if (painted.toBool() || m_loaded.elapsed() > kPaintWaitMs)
                swapInOnceDrawn(generation);
            else
                QTimer::singleShot(kPaintPollMs, this, [this, generation] {
                    if (generation == m_generation && m_refreshing)
                        waitForPaint(generation);
                });
        });
}

void LivePreviewWindow::swapInOnceDrawn(int generation)
{
    // The view's surface draws what the engine gave it on its next frame:
    // raised before that, it would show its last page or nothing.
    auto *surface = qobject_cast<QQuickWidget *>(m_views[1 - m_shown]->focusProxy());
    if (!surface) {
        swapIn();
        return;
    }
    auto drawn = std::make_shared<QMetaObject::Connection>();
    const auto swapOnce = [this, generation, drawn] {
        QObject::disconnect(*drawn);
        if (generation == m_generation && m_refreshing)
            swapIn();
    };
    *drawn = connect(surface->quickWindow(), &QQuickWindow::afterRendering, this, swapOnce,
                     Qt::QueuedConnection);
    QTimer::singleShot(kSurfaceFrameWaitMs, this, swapOnce);
    surface->quickWindow()->update();
}

void LivePreviewWindow::swapIn()
{
    m_refreshing = false;
    m_probe.stop();
    const int old = m_shown;
    m_shown = 1 - m_shown;
    m_stack->setCurrentWidget(m_views[m_shown]);
    setUnder(old, false);
    showMessages();
    emit refreshed();
    refreshWhenDue();
}

void LivePreviewWindow::refreshWhenDue()
{
    if (m_due)
        refreshWhenFree();
}

void LivePreviewWindow::setUnder(int slot, bool loading)
{
    // The page under the shown one loads the next refresh unseen: on screen
    // it would be laid out and drawn again after each piece of the text that
    // comes in, which costs more than the whole parse. In between refreshes
    // its scripts, timers and sound stop.
    m_views[slot]->hide();
    m_pages[slot]->setLifecycleState(loading ? QWebEnginePage::LifecycleState::Active
                                             : QWebEnginePage::LifecycleState::Frozen);
}

void LivePreviewWindow::abandonRefresh(const QString &note)
{
    m_refreshing = false;
    ++m_generation;
    m_probe.stop();
    if (!note.isEmpty())
        setFootNote(note);
}

void LivePreviewWindow::freshPage(int slot)
{
    LivePage *old = m_pages[slot];
    LivePage *page = newPage(m_views[slot]);
    m_pages[slot] = page;
    m_views[slot]->setPage(page);
    if (old)
        old->deleteLater();
}

LivePage *LivePreviewWindow::newPage(QWebEngineView *view)
{
    auto *page = new LivePage(view);
    connect(page, &QWebEnginePage::loadFinished, this, [this, page] {
        if (m_refreshing && page == m_pages[1 - m_shown])
            documentParsed(m_generation);
    });
    connect(page, &QWebEnginePage::loadProgress, this, [this, page] {
        if (m_refreshing && page == m_pages[1 - m_shown])
            m_lastAnswer.start();
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl &url) {
        // A page that has shown no text of ours starts on a blank page of its own.
        if (page != m_pages[m_shown] || page->liveAddress().isEmpty()
            || url.adjusted(QUrl::RemoveFragment) == page->liveAddress())
            return;
        // A followed link: the file stays until the user comes back.
        if (m_refreshing) {
            abandonRefresh({});
            m_due = true;
        }
        m_showingFile = true;
        setFootNote(
            QStringLiteral("リンク先のファイルを表示しています (編集中の文書ではありません): ")
            + NativePath::fromLocalUrl(Browser::fileUrlOf(url)).display());
        m_messages[m_shown].clear();
        showMessages();
    });
    connect(page, &LivePage::addressRefused, this, [this](const QUrl &url) {
        setFootNote(QStringLiteral("Web 上のアドレスは開きません: ")
                    + url.toDisplayString(QUrl::RemoveUserInfo));
    });
    connect(page, &LivePage::scriptMessage, this,
            [this, page](const QString &text, const QUrl &source, int line) {
                if (const int slot = slotOf(page); slot >= 0)
                    addMessage(slot, text, source, line);
            });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status) {
                const int slot = slotOf(page);
                if (status == QWebEnginePage::NormalTerminationStatus || slot < 0)
                    return;
                if (m_refreshing && slot != m_shown)
                    abandonRefresh({});
                setFootNote(QStringLiteral("ページの表示処理が異常終了しました。"
                                           "次の変更は新しいページで表示します。"));
                freshPage(slot);
                refreshWhenDue();
            });
    return page;
}

void LivePreviewWindow::addMessage(int slot, const QString &text, const QUrl &source, int line)
{
    Message message;
    const bool ofTheText = !source.isEmpty()
        && source.adjusted(QUrl::RemoveFragment) == m_pages[slot]->liveAddress()
        && m_pages[slot]->url().adjusted(QUrl::RemoveFragment) == m_pages[slot]->liveAddress();
    if (ofTheText) {
        message = { QStringLiteral("%1 行目: %2").arg(line).arg(text), line };
    } else if (!source.isEmpty()) {
        message.text
            = QStringLiteral("%1 の %2 行目: %3").arg(source.fileName()).arg(line).arg(text);
    } else {
        message.text = text;
    }
    QList<Message> &kept = m_messages[slot];
    kept.prepend(message);
    if (kept.size() > kMaxMessages)
        kept.removeLast();
    if (slot == m_shown)
        showMessages();
}

void LivePreviewWindow::showMessages()
{
    m_list->clear();
    for (const Message &message : m_messages[m_shown]) {
        auto *item = new QListWidgetItem(message.text, m_list);
        item->setData(Qt::UserRole, message.line);
    }
}

void LivePreviewWindow::setFootNote(const QString &note)
{
    m_foot->setText(note);
}

int LivePreviewWindow::slotOf(const QObject *page) const
{
    return page == m_pages[0] ? 0 : page == m_pages[1] ? 1 : -1;
}
