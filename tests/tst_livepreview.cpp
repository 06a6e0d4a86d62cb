#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Cp932.h"
#include "Document.h"
#include "Form1.h"
#include "LivePreviewWindow.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "WindowSteps.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <csignal>

using namespace WindowSteps;

class TestLivePreview : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QTemporaryDir m_programDir;
    QTemporaryDir m_site;
    std::unique_ptr<Form1> m_form;
    QTcpServer m_tcp;
    int m_connections = 0;

    RichTextBox &editor() const { return *m_form->RichTextBox1; }
    LivePreviewWindow &window() const { return *m_form->livePreviewWindow(); }

    // What a script gives back on the page that is on screen.
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        // Kept apart from the stack: an answer may come after the wait. A
        // page that has shown nothing yet never answers.
        auto answer = std::make_shared<std::optional<QVariant>>();
        page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 2000))
            return u"no answer"_qs;
        return **answer;
    }
    QVariant evaluate(const QString &script) const
    {
        return evaluate(window().shownPage(), script);
    }

    // The whole text replaced, as one edit.
    void setText(const QString &text)
    {
        editor().replaceBytes(0, long(editor().utf8().size()), text.toUtf8());
    }

    void openFile(const QString &path)
    {
        m_form->document().setModified(false);
        m_form->OpenAtStart(NativePath(path));
    }

    QWidget *surface() const { return QWebEngineView::forPage(window().shownPage())->focusProxy(); }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QVERIFY(m_programDir.isValid() && m_site.isValid());
        QVERIFY(writeFile(m_programDir.filePath(u"index.html"_qs), "<p>start</p>"));
        QVERIFY(QFile::copy(QStringLiteral(ZELK_RESOURCES "/zelk.ini"),
                            m_programDir.filePath(u"zelk.ini"_qs)));
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(m_programDir.filePath(u"logo.png"_qs)));
        QVERIFY(QDir(m_site.path()).mkdir(u"img"_qs));
        QVERIFY(red.save(m_site.filePath(u"img/red.png"_qs)));
        AppDir::setOverride(m_programDir.path());
        QVERIFY(m_tcp.listen(QHostAddress::LocalHost, 0));
        connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
                ++m_connections;
                socket->deleteLater();
            }
        });
        m_form = start();
        QVERIFY(m_form);
        // Shortcuts reach an active window only.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanupTestCase()
    {
        m_form->document().setModified(false);
        m_form.reset();
        AppDir::setOverride({});
    }

    void ctrlAltPOpensAWindowThatFollowsTyping()
    {
        QVERIFY(!m_form->livePreviewWindow());
        QTest::keySequence(&editor(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        QVERIFY(m_form->livePreviewWindow());
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QCOMPARE(window().windowTitle(), u"プレビュー - 無題"_qs);

        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        QTest::keyClicks(&editor(), u"<p id=\"t\">ab"_qs);
        QVERIFY(refreshed.wait(kTimeout));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.getElementById('t').textContent"_qs),
                                  QVariant(u"ab"_qs), kTimeout);
        editor().undo();
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(u"document.getElementById('t')?.textContent ?? 'gone'"_qs),
            QVariant(u"gone"_qs), kTimeout);

        // A new document's references resolve in the program's folder.
        setText(u"<img id=\"i\" src=\"logo.png\">"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.getElementById('i')?.naturalWidth"_qs),
                                  QVariant(40), kTimeout);

        // Asked again, the same window comes to the front.
        LivePreviewWindow *first = m_form->livePreviewWindow();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keySequence(&editor(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        QCOMPARE(m_form->livePreviewWindow(), first);
    }

    void typingThatGoesOnIsShownEverySecond()
    {
        setText(u"<p id=\"t\">"_qs);
        editor().setSelStart(editor().TextLength());
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.getElementById('t')?.textContent"_qs),
                                  QVariant(QString()), kTimeout);
        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        editor().setFocus();
        // A key every 100 ms for three seconds: never a pause of 300 ms.
        for (int key = 0; key < 30; ++key) {
            QTest::keyClick(&editor(), Qt::Key_X);
            QTest::qWait(100);
        }
        QVERIFY2(refreshed.size() >= 1, "no refresh while typing went on");
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.getElementById('t').textContent.length"_qs),
                                  QVariant(30), kTimeout);
    }

    void showsTheEditorsTextOfAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("code page 932, declared Shift_JIS, with a relative image")
            << u"sjis.html"_qs
            << Cp932::encode(u"<html><head><meta charset=\"Shift_JIS\"></head><body>"
                             "<p id=\"t\">日本語の表示</p><img id=\"i\" src=\"img/red.png\">"_qs)
            << u"document.getElementById('t').textContent + ':'"
               " + document.getElementById('i').naturalWidth"_qs
            << QVariant(u"日本語の表示:40"_qs);
        QTest::newRow("plain text")
            << u"notes.txt"_qs << u"<b>太字</b>"_qs.toUtf8() << u"document.body.innerText.trim()"_qs
            << QVariant(u"<b>太字</b>"_qs);
        QTest::newRow("larger than Qt's setHtml takes")
            << u"large.html"_qs
            << QByteArray("<p>") + QByteArray(3 << 20, 'a') + "</p><p id=\"t\">end</p>"
            << u"document.getElementById('t').textContent"_qs << QVariant(u"end"_qs);
    }

    void showsTheEditorsTextOfAFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, script);
        QFETCH(QVariant, expected);
        const QString path = m_site.filePath(name);
        QVERIFY(writeFile(path, bytes));
        openFile(path);
        QCOMPARE(window().windowTitle(), u"プレビュー - "_qs + name);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(script), QVariant(expected), kTimeout);

        // The editor's text, not the file's: a change not saved shows too.
        editor().replaceBytes(0, 0, "<p id=\"new\">未保存</p>");
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(u"document.getElementById('new')?.textContent"
                     " ?? document.body.innerText.slice(0, 22)"_qs),
            QVariant(name.endsWith(u".txt"_qs) ? u"<p id=\"new\">未保存</p><b>"_qs : u"未保存"_qs),
            kTimeout);
    }
};

QTEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
