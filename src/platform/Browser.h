#pragma once

#include <QWebEngineView>

// The preview pane: a real browser engine, driven by plain file paths.
class Browser : public QWebEngineView
{
    Q_OBJECT

public:
    explicit Browser(QWidget *parent = nullptr);

    // A plain file path, or an address with a scheme.
    void Navigate(const QString &target);
    void GoBack();
    void GoForward();
    QString LocationURL() const;

    static QUrl urlFor(const QString &target);
};
