/*
 * Shows one splitter window with a text editor, and a web view beside it when the second argument
 * asks for one, until it is closed.
 */
#include "BareWindow.h"

#include <QApplication>
#include <QSplitter>
#include <QUrl>
#include <QWebEngineView>
#include <Qsci/qsciscintilla.h>

int BareWindow::run(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    QSplitter window;
    window.setWindowTitle(QLatin1String(kTitle));
    if (arguments.at(2) == QLatin1String(kEditorAndPreview)) {
        // Made before the editor because a splitter places its children in the order they are
        // added, which puts the view on the left.
        auto *view = new QWebEngineView(&window);
        view->setUrl(QUrl::fromLocalFile(arguments.at(3)));
    }
    auto *editor = new QsciScintilla(&window);
    editor->setUtf8(true);
    editor->setFocus();
    window.resize(1240, 960);
    window.show();
    return app.exec();
}
