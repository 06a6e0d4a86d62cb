#pragma once

#include "Color.h"

#include <QPointer>
#include <QString>

class QTextBrowser;
class QWidget;

// The open, save, font, color and help dialogs, with the properties the
// program sets before showing one and reads after it closes.
class CommonDialog
{
public:
    enum FontFlags : int { ScreenFonts = 0x1 };
    enum HelpCommands : int { HelpContents = 3 };

    explicit CommonDialog(QWidget *parent = nullptr);
    ~CommonDialog();

    bool CancelError = false;
    QString FileName;
    QString Filter;
    int Flags = 0;

    QString FontName;
    float FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontStrikethru = false;
    bool FontUnderline = false;

    ::Color Color = 0;

    QString HelpFile;
    int HelpCommand = 0;

    void ShowOpen();
    void ShowSave();
    void ShowFont();
    void ShowColor();
    void ShowHelp();

    // "desc|pattern|desc|pattern", patterns split by ';', as Qt's
    // "desc (pattern pattern);;desc (pattern)".
    static QString toQtFilter(const QString &filter);

private:
    void showFileDialog(bool save);
    void cancelled() const;

    QWidget *m_parent;
    QPointer<QTextBrowser> m_helpWindow;
};
