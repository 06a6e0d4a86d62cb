#pragma once

#include "SearchRequest.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class RichTextBox;
class SearchController;

// The 検索 dialog, and in its replace mode the 置換 dialog: the text to find
// and the replacement, each with its history, the options, the buttons,
// and a line for what the last action says. Non-modal: the editor can be
// typed in while it is open.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kHistoryLength = 20;

    FindDialog(SearchController &controller, RichTextBox &editor, QWidget *owner);

    // Shows the dialog in either mode with text to find, all of it
    // selected and the focus there.
    void open(bool replacing, const QString &text);
    // What the last action says, in the dialog.
    void say(const QString &message);

    SearchRequest request() const;

private:
    // Runs an action of the controller unless the pattern is refused.
    void act(const std::function<QString(const SearchRequest &)> &action);
    void remember(QComboBox *field, const QString &list, const QString &value);

    SearchController &m_controller;
    RichTextBox &m_editor;
    QComboBox *m_findText;
    QLabel *m_patternError;
    QLabel *m_replaceLabel;
    QComboBox *m_replaceText;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeWord;
    QCheckBox *m_regex;
    QCheckBox *m_widthInsensitive;
    QPushButton *m_findNext;
    QPushButton *m_findPrevious;
    QPushButton *m_markAll;
    QPushButton *m_replace;
    QPushButton *m_replaceAll;
    QPushButton *m_close;
    QLabel *m_message;
};
