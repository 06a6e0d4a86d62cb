/*
 * Shows the main window under a running openbox and checks that a message box has its centre
 * within two pixels of the window's. The rows bring the box up in different ways, and in one the
 * window moves while the box is open. A step given to ModalAnswers handles the box: it stores both
 * centres in variables of the test and closes the box, and the test waits for it before comparing.
 * The window manager is started once for all rows and must answer before a window is shown.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Form1.h"
#include "ModalAnswers.h"
#include "TestFiles.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Message boxes stand at the centre of the main window, under a real
// window manager, which places the window only once it is mapped.
class TestBoxPlaceX11 : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it constructs the application; the other half of the set-up
    // follows in initTestCase.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QProcess m_windowManager;
    // Made anew for each row, since zelk.ini is a folder in one row and a file in the others.
    std::unique_ptr<QTemporaryDir> m_programDir;

    // Notes where the box stands, once it and the window are placed, and
    // closes it.
    ModalAnswers::Step noteCentres(Form1 *&form, QPoint &boxCentre, QPoint &windowCentre,
                                   bool moveWindow)
    {
        // form is captured by reference because it is still null when the step is made; the test
        // sets it once the window exists. The variables must therefore outlive the step.
        return [&form, &boxCentre, &windowCentre, moveWindow](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY2(box, "a message box was expected");
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QVERIFY(QTest::qWaitForWindowExposed(form));
            if (moveWindow) {
                // The first placing has to be over before the move. A box that stayed behind would
                // then be off by 120 + 80 = 200, far beyond the 2 allowed.
                QTest::qWait(300);
                form->move(form->pos() + QPoint(-120, 80));
            }
            // The window manager may still move either of them.
            QTest::qWait(300);
            boxCentre = box->geometry().center();
            windowCentre = form->geometry().center();
            box->close();
        };
    }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        const QString openbox = QStandardPaths::findExecutable(u"openbox"_qs);
        const QString wmctrl = QStandardPaths::findExecutable(u"wmctrl"_qs);
        if (openbox.isEmpty() || wmctrl.isEmpty())
            QSKIP("the window manager openbox and wmctrl are needed");
        m_windowManager.start(openbox, { u"--sm-disable"_qs });
        QVERIFY(m_windowManager.waitForStarted());
        // Running once it answers as the window manager.
        QVERIFY(
            QTest::qWaitFor([&] { return QProcess::execute(wmctrl, { u"-m"_qs }) == 0; }, 10000));
    }
    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid());
        AppDir::setOverride(m_programDir->path());
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
    }
    void cleanup() { AppDir::setOverride({}); }

    void aBoxStandsAtTheCentreOfTheMainWindow_data()
    {
        QTest::addColumn<QString>("when");

        QTest::newRow("a settings problem told at start") << u"settings problem"_qs;
        QTest::newRow("a file on the command line that cannot be opened") << u"command line"_qs;
        QTest::newRow("an error of a command, the window moved") << u"command"_qs;
        QTest::newRow("the window moved while a box is shown") << u"moved under the box"_qs;
    }
    void aBoxStandsAtTheCentreOfTheMainWindow()
    {
        QFETCH(QString, when);
        // A folder by the name of the settings file cannot be read as one, which gives the program
        // a problem to tell.
        if (when == u"settings problem")
            QVERIFY(QDir(m_programDir->path()).mkdir(u"zelk.ini"_qs));
        else
            QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), "[Sys]\r\n"));

        Form1 *form = nullptr;
        QPoint boxCentre;
        QPoint windowCentre;
        // In place before the window is made, so that a box coming up during the start is already
        // answered.
        ModalAnswers answers(
            { noteCentres(form, boxCentre, windowCentre, when == u"moved under the box") });
        auto window = std::make_unique<Form1>();
        form = window.get();
        if (when == u"command" || when == u"moved under the box") {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(form));
            // Takes the window away from where it was first placed. A box centred on the old place
            // would be off by 150 + 100 = 250.
            window->move(window->pos() + QPoint(150, 100));
            QTest::qWait(300);
            window->Toolbar1_ButtonClick(5);
        } else {
            window->show();
            if (when == u"command line")
                window->OpenAtStart(m_programDir->filePath(u"gone.html"_qs));
        }
        QVERIFY(QTest::qWaitFor([&] { return answers.done(); }, 20000));
        // QRect::center() rounds to whole pixels, so the centres of an odd and an even size can
        // differ by one on each axis: 1 + 1 = 2.
        QVERIFY2((boxCentre - windowCentre).manhattanLength() <= 2,
                 qPrintable(u"box at %1,%2, window at %3,%4"_qs.arg(boxCentre.x())
                                .arg(boxCentre.y())
                                .arg(windowCentre.x())
                                .arg(windowCentre.y())));
    }
};

QTEST_MAIN(TestBoxPlaceX11)
#include "tst_boxplacex11.moc"
