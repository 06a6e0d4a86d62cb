#pragma once

#include "SearchRequest.h"

#include <QObject>
#include <QPointer>
#include <optional>

class FindDialog;
class QWidget;
class RichTextBox;

// Find and replace in the editor: the dialog, owned by the main window, and
// what its buttons and the keys do. Each action answers with what the
// dialog says about it (empty when there is nothing to say); a match is
// selected and scrolled into view. Searches past the end go on from the
// start (and back past the start from the end), and say so.
class SearchController : public QObject
{
    Q_OBJECT

public:
    SearchController(RichTextBox &editor, QWidget *window);

    // The dialog, opened with the selection or the word at the caret.
    void showFind();
    void showReplace();
    // The last search again, without the dialog; before any, the find dialog.
    void findNext();
    void findPrevious();

    // The message of a pattern that is no valid regular expression.
    static std::optional<QString> patternError(const SearchRequest &request);

    QString find(const SearchRequest &request, bool forward);
    // Replaces the selection when it is a match, then finds the next one.
    QString replace(const SearchRequest &request);
    QString replaceAll(const SearchRequest &request);
    QString markAll(const SearchRequest &request);

    // The dialog once it has been opened, else null.
    FindDialog *dialog() const;

private:
    void show(bool replacing);
    void again(bool forward);

    RichTextBox &m_editor;
    QWidget *m_window;
    QPointer<FindDialog> m_dialog;
    std::optional<SearchRequest> m_last;
};
