#include "BareWindow.h"

#include <QApplication>
#include <QSplitter>
#include <Qsci/qsciscintilla.h>

#ifdef ZELK_BARE_WITH_VIEW
#include <QUrl>
#include <QWebEngineView>
#endif

// zelk_bareeditor, or zelk_bareeditorview [START_PAGE]. Only the second
// links Qt WebEngine, which costs it before any of its code runs (the
// libraries, and the shared OpenGL context the engine's start-up hook makes
// in QApplication); without a start page it shows the editor alone.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QSplitter window;
    window.setWindowTitle(QLatin1String(BareWindow::kTitle));
#ifdef ZELK_BARE_WITH_VIEW
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2)
        return 2;
    if (arguments.size() == 2) {
        auto *view = new QWebEngineView(&window);
        view->setUrl(QUrl::fromLocalFile(arguments.at(1)));
    }
#endif
    auto *editor = new QsciScintilla(&window);
    editor->setUtf8(true);
    editor->setFocus();
    window.resize(1240, 960);
    window.show();
    return app.exec();
}
