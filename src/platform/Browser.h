#pragma once

#include "NativePath.h"

#include <QWebEngineView>
#include <functional>

// The preview pane: a real browser engine, driven by plain file paths.
// Local files are shown under a scheme of the program's own, whose pages
// may show each other's files without being able to read them; its
// addresses are given and taken as file URLs.
class Browser : public QWebEngineView
{
    Q_OBJECT

public:
    using PageMaker = std::function<QWebEnginePage *(QWidget *view)>;

    explicit Browser(QWidget *parent = nullptr);

    // The page is made by make when something first needs it, or at
    // setUpPage(), whichever comes first: the first page starts the
    // engine, which would otherwise hold up the window's first paint. No
    // page of the engine's own defaults is ever made in its place.
    void setPageMaker(PageMaker make);
    void setUpPage();
    // Also true for a browser given no maker.
    bool isPageSetUp() const { return !m_makePage; }
    // The view's own, each with the page set up first: the view would
    // make a default page.
    QWebEnginePage *page() const;
    QString title() const;
    void setHtml(const QString &html, const QUrl &baseUrl = QUrl());

    // A plain file path, or an address with a scheme.
    void Navigate(const QString &target);
    // A file by its own name, which Qt may not be able to spell.
    void Navigate(const NativePath &file);
    void GoBack();
    void GoForward();
    QString LocationURL() const;
    // A page of ours that says, in Japanese, why a page cannot be shown:
    // in place of the engine's own error page, which is English.
    void showNotice(const QString &title, const QString &text);

    static QUrl urlFor(const QString &target);

    // Makes its window now, as showing it would: winId() would make every
    // other widget of the parent a window too.
    QWindow *createWindow();
    // A drag over its place that the widget holding the place was given:
    // handled here as if it had come here.
    void takeDrag(QEvent *drag);

signals:
    // The page has just been made; nothing has been loaded in it yet.
    void pageSetUp();
    // A drop that carries files (a file manager's): they are to be opened
    // as documents, which the engine itself would not do.
    void filesDropped(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The view's own handlers tell the page, which would make one.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public:
    static constexpr char kLocalScheme[] = "zelk-local";
    // A file URL as the engine shows it, and back; other addresses are
    // left as they are.
    static QUrl shownUrlOf(const QUrl &url);
    static QUrl fileUrlOf(const QUrl &url);

private:
    void navigateTo(const QUrl &address);

    PageMaker m_makePage;
};
