#pragma once

#include "NativePath.h"

#include <QWebEngineView>

// The preview pane: a real browser engine, driven by plain file paths.
class Browser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit Browser(QWidget *parent = nullptr);

    // A plain file path, or an address with a scheme.
    void Navigate(const QString &target);
    // A file by its own name, which Qt may not be able to spell.
    void Navigate(const NativePath &file);
    void GoBack();
    void GoForward();
    QString LocationURL() const;
    // A page of ours that says, in Japanese, why a page cannot be shown:
    // in place of the engine's own error page, which is English.
    void ShowNotice(const QString &title, const QString &text);

    static QUrl urlFor(const QString &target);

private:
    void navigateTo(const QUrl &address);
};
