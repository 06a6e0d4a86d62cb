/*
 * Builds a new popup menu for each request and runs it modally. The selection, the read-only flag,
 * the undo state and the text's length are read before the menu opens, so the entries show the
 * editor as it was at that moment. One local helper, add, makes each plain entry and ties it to an
 * editor call or to one of the main window's commands.
 */
#include "ContextMenu.h"

#include "EditorCommands.h"
#include "ScintillaCalls.h"

#include <QKeySequence>
#include <QMenu>
#include <Qsci/qsciscintilla.h>
#include <functional>

void ContextMenu::exec(QsciScintilla &editor, QPoint globalPos, bool pastable,
                       const EditorCommands &commands)
{
    const ScintillaCalls sci(editor);
    const bool selected = !sci.selectionIsEmpty();
    const bool editable = !editor.isReadOnly();
    QMenu menu(&editor);
    // A disabled action does not fire, so testing the main window's commands with bool() keeps an
    // empty std::function, which throws when called, from being run.
    const auto add = [&](const QString &label, const QKeySequence &key, bool enabled,
                         const std::function<void()> &command) {
        QAction *action = menu.addAction(label, &editor, command);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    QsciScintilla *const box = &editor;
    add(u"元に戻す(&U)"_qs, QKeySequence::Undo, editable && editor.isUndoAvailable(),
        [box] { box->undo(); });
    add(u"やり直し(&R)"_qs, QKeySequence::Redo, editable && editor.isRedoAvailable(),
        [box] { box->redo(); });
    menu.addSeparator();
    add(u"切り取り(&T)"_qs, QKeySequence::Cut, editable && selected, [box] { box->cut(); });
    add(u"コピー(&C)"_qs, QKeySequence::Copy, selected, [box] { box->copy(); });
    add(u"貼り付け(&P)"_qs, QKeySequence::Paste, editable && pastable, [box] { box->paste(); });
    add(u"削除(&D)"_qs, QKeySequence::Delete, editable && selected,
        [box] { box->removeSelectedText(); });
    menu.addSeparator();
    add(u"すべて選択(&A)"_qs, QKeySequence::SelectAll, sci.length() > 0,
        [box] { box->selectAll(); });
    menu.addSeparator();
    add(u"検索(&F)..."_qs, QKeySequence(Qt::CTRL | Qt::Key_F), bool(commands.find), commands.find);
    add(u"置換(&H)..."_qs, QKeySequence(Qt::CTRL | Qt::Key_H), bool(commands.replace),
        commands.replace);
    add(u"指定行へ移動(&G)..."_qs, QKeySequence(Qt::CTRL | Qt::Key_G), bool(commands.goToLine),
        commands.goToLine);
    QMenu *recent = menu.addMenu(u"最近使ったファイル(&M)"_qs);
    // An unset filler leaves the submenu in place but disabled; a set one runs anew at each
    // opening of the menu.
    recent->menuAction()->setEnabled(bool(commands.fillRecentFiles));
    if (commands.fillRecentFiles)
        commands.fillRecentFiles(recent);
    menu.addSeparator();
    add(u"ライブ プレビュー(&L)"_qs, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P),
        bool(commands.livePreview), commands.livePreview);
    menu.exec(globalPos);
}
