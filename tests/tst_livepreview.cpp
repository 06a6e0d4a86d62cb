/*
 * Edits text in the editor and checks what the live preview window makes of it, reading the result
 * back by script, by screen pixel, or from the window's title, messages and foot note. One form
 * made in initTestCase serves the tests through editor() and window(); the last test makes forms
 * of its own, since closing and reopening is its subject. Pages load and answer asynchronously, so
 * the tests poll with a timeout or spy on refreshed. Tests that watch for outgoing requests share
 * m_listeners and reset it just before they set the text under test.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Cp932.h"
#include "Document.h"
#include "Form1.h"
#include "HostilePages.h"
#include "LivePreviewWindow.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "WindowSteps.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <csignal>

using namespace WindowSteps;

class TestLivePreview : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it creates the application, which is when this part of the
    // set-up has to run.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    // Stands in for the program's folder, where a new document's references resolve. m_site holds
    // the files that are opened, so the two base folders stay apart.
    QTemporaryDir m_programDir;
    QTemporaryDir m_site;
    std::unique_ptr<Form1> m_form;
    HostilePages::Listeners m_listeners;

    RichTextBox &editor() const { return *m_form->RichTextBox1; }
    // Valid only while the form has a preview window, which init() sees to before each test.
    LivePreviewWindow &window() const { return *m_form->livePreviewWindow(); }

    // What a script gives back on the page that is on screen.
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        // Kept apart from the stack: an answer may come after the wait. A
        // page that has shown nothing yet never answers.
        auto answer = std::make_shared<std::optional<QVariant>>();
        page->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
        // After two seconds without an answer a plain string comes back. It matches no expected
        // value, so a surrounding QTRY_COMPARE simply asks again.
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 2000))
            return u"no answer"_qs;
        // The first star goes through the shared pointer, the second through the optional, which
        // is known to be filled here.
        return **answer;
    }
    QVariant evaluate(const QString &script) const
    {
        // The page is looked up at each call, because a refresh may have put another one on screen
        // since the last.
        return evaluate(window().shownPage(), script);
    }

    // The whole text replaced, as one edit.
    void setText(const QString &text)
    {
        // The length is counted in UTF-8 bytes, not characters: 太字 is two characters but six
        // bytes, and a character count would leave the end of the old text behind.
        editor().replaceBytes(0, long(editor().utf8().size()), text.toUtf8());
    }

    void openFile(const QString &path)
    {
        // Clearing the modified mark gives up the edits of earlier tests before another document
        // takes their place.
        m_form->document().setModified(false);
        m_form->OpenAtStart(NativePath(path));
    }

    void newDocument()
    {
        m_form->document().setModified(false);
        m_form->document().startNew();
    }

    // A pixel of the page area as the X server shows it.
    QColor shownPixel() const
    {
        QWidget *view = QWebEngineView::forPage(window().shownPage());
        // The centre of the view in the window's coordinates, since grabWindow counts x and y from
        // the top left corner of the window it is given.
        const QPoint at = view->mapTo(&window(), view->rect().center());
        return window()
            .screen()
            ->grabWindow(window().winId(), at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }

    // The web view hands its input to a child widget, its focus proxy, so simulated clicks have to
    // be sent there and not to the view.
    QWidget *surface() const { return QWebEngineView::forPage(window().shownPage())->focusProxy(); }

    // Every row at once, each in a block of its own whose done() and leak()
    // report under its name; finish is given what they all reported.
    static QString readingScript(const QList<HostilePages::Row> &rows, const QString &finish,
                                 QString &head)
    {
        // Results are kept by name, and finish runs once as many names as rows have reported. With
        // three rows, reports from a, b, b and c call it after c. Names therefore have to differ
        // and hold no double quote, and a row that never reports leaves the caller waiting until
        // its timeout.
        QString script
            = u"const results = {}; const report = (name, what) => {"
              " results[name] = String(what);"
              " if (Object.keys(results).length === %1) %2(JSON.stringify(results)); };\n"_qs
                  .arg(rows.size())
                  .arg(finish);
        for (const HostilePages::Row &row : rows) {
            // Name and script go into one arg() call, which fills both places in a single pass, so
            // a percent sign and digit inside a row's script are left as they are.
            script += u"{ const done = what => report(\"%1\", what);"
                      " const leak = what => { send(String(what)); report(\"%1\", what); };\n"
                      "%2\n}\n"_qs.arg(QString::fromLatin1(row.name), row.script);
            // Adds to what head already holds, so the caller passes in an empty string.
            head += row.head;
        }
        return script;
    }
    // Every row's try to go elsewhere; the page then says it stayed.
    static QString navigatingScript(const QList<HostilePages::Row> &rows, QString &head)
    {
        QString script;
        for (const HostilePages::Row &row : rows) {
            script += u"after(0, () => { %1 });\n"_qs.arg(row.script);
            head += row.head;
        }
        // The report is scheduled in the page itself: had an attempt replaced the page, this call
        // would have gone with it and the title would not become done:stayed.
        return script + u"after(5000, () => done('stayed'));"_qs;
    }

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        QVERIFY(m_programDir.isValid() && m_site.isValid());
        QVERIFY(writeFile(m_programDir.filePath(u"index.html"_qs), "<p>start</p>"));
        QVERIFY(QFile::copy(QStringLiteral(ZELK_RESOURCES "/zelk.ini"),
                            m_programDir.filePath(u"zelk.ini"_qs)));
        // The width of 40 is what the tests look for; an image that failed to load reports a
        // naturalWidth of 0.
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(m_programDir.filePath(u"logo.png"_qs)));
        QVERIFY(QDir(m_site.path()).mkdir(u"img"_qs));
        QVERIFY(red.save(m_site.filePath(u"img/red.png"_qs)));
        AppDir::setOverride(m_programDir.path());
        QVERIFY(m_listeners.listen());
        m_form = start();
        QVERIFY(m_form);
        // Shortcuts reach an active window only.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void init()
    {
        // Runs before each test and each data row. It asks whether the window exists, not whether
        // it is visible, so a preview that was closed but kept is not reopened here.
        if (!m_form->livePreviewWindow()) {
            m_form->livePreviewCommand();
            QVERIFY(QTest::qWaitForWindowExposed(&window()));
        }
    }

    void cleanupTestCase()
    {
        m_form->document().setModified(false);
        // The form goes before the override is cleared, so it spends its whole life on the
        // temporary folder.
        m_form.reset();
        AppDir::setOverride({});
    }

    void ctrlAltPOpensAWindowThatFollowsTyping()
    {
        // Closing hides the window but keeps the object, which is why it can still be asked for
        // its visibility on the next line.
        window().close();
        QVERIFY(!window().isVisible());
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keySequence(&editor(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        QCOMPARE(window().windowTitle(), u"プレビュー - 無題"_qs);

        // The spy is in place before the first key, so a quick refresh cannot slip by unseen.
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
        // The editor window has to be active again, or the shortcut would not reach it. The same
        // pointer afterwards shows that no second window was made.
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTest::keySequence(&editor(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
        QCOMPARE(m_form->livePreviewWindow(), first);
    }

    void typingThatGoesOnIsShownEverySecond()
    {
        setText(u"<p id=\"t\">"_qs);
        // With the caret after the opening tag, each typed X lands inside the paragraph and its
        // text length counts the keys.
        editor().setSelStart(editor().TextLength());
        // An empty string, not an undefined value, means the empty paragraph has loaded, so the
        // spy below does not count that refresh.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.getElementById('t')?.textContent"_qs),
                                  QVariant(QString()), kTimeout);
        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        editor().setFocus();
        // A key every 100 ms for three seconds: never a pause of 300 ms.
        for (int key = 0; key < 30; ++key) {
            QTest::keyClick(&editor(), Qt::Key_X);
            QTest::qWait(100);
        }
        // Checked before any pause is allowed. If only a pause led to a refresh, the count would
        // still be 0 here, while the length of 30 below would be reached all the same.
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

        // The meta tag still names Shift_JIS when the editor's text is shown. The readable
        // Japanese proves that the declaration does not garble it, and the width of 40 that src
        // resolves from the file's own folder.
        QTest::newRow("code page 932, declared Shift_JIS, with a relative image")
            << u"sjis.html"_qs
            << Cp932::encode(u"<html><head><meta charset=\"Shift_JIS\"></head><body>"
                             "<p id=\"t\">日本語の表示</p><img id=\"i\" src=\"img/red.png\">"_qs)
            << u"document.getElementById('t').textContent + ':'"
               " + document.getElementById('i').naturalWidth"_qs
            << QVariant(u"日本語の表示:40"_qs);
        // Tags in a text file have to appear as characters. Taken as HTML, innerText would be 太字
        // alone.
        QTest::newRow("plain text")
            << u"notes.txt"_qs << u"<b>太字</b>"_qs.toUtf8() << u"document.body.innerText.trim()"_qs
            << QVariant(u"<b>太字</b>"_qs);
        // 3 << 20 is 3,145,728 bytes, above the 2 MB that setHtml can take. The paragraph after
        // them shows that the text arrives to its end.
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
        // In the text file no element has the id new, so the script falls back to the first 22
        // characters: 12 for the opening tag, 3 for 未保存, 4 for the closing tag and 3 for the old
        // <b>. In the HTML files the inserted paragraph is found by its id.
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(u"document.getElementById('new')?.textContent"
                     " ?? document.body.innerText.slice(0, 22)"_qs),
            QVariant(name.endsWith(u".txt"_qs) ? u"<p id=\"new\">未保存</p><b>"_qs : u"未保存"_qs),
            kTimeout);
    }
    void refreshKeepsTheScrollAndNeverFlashes()
    {
        // 6000 pixels each way leave room to scroll to 300, 2000 in a far smaller window.
        const QString page
            = u"<body style=\"margin:0;width:6000px;height:6000px;background:%1\">"_qs;
        newDocument();
        setText(page.arg(u"rgb(255, 0, 0)"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"getComputedStyle(document.body).backgroundColor"_qs),
                                  QVariant(u"rgb(255, 0, 0)"_qs), kTimeout);
        evaluate(u"window.scrollTo(300, 2000)"_qs);
        QCOMPARE(evaluate(u"[scrollX, scrollY].join()"_qs), QVariant(u"300,2000"_qs));
        // The script can answer before the page is painted. Waiting for red on screen keeps an
        // earlier color out of the set gathered below.
        QTRY_COMPARE_WITH_TIMEOUT(shownPixel(), QColor(Qt::red), kTimeout);

        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        setText(page.arg(u"rgb(0, 255, 0)"_qs));
        QSet<QRgb> seen;
        QDeadlineTimer deadline(kTimeout);
        // Samples the screen about every millisecond until the refresh is announced or the time
        // runs out, so a blank frame between the two pages would leave its color in seen.
        while (refreshed.isEmpty() && !deadline.hasExpired()) {
            seen.insert(shownPixel().rgb());
            QTest::qWait(1);
        }
        QCOMPARE(refreshed.size(), 1);
        // The new page is on screen as soon as it is said to be.
        QCOMPARE(shownPixel(), QColor(Qt::green));
        QCOMPARE(evaluate(u"[scrollX, scrollY].join()"_qs), QVariant(u"300,2000"_qs));
        // Red and green are the two pages themselves. What remains after removing them, white for
        // instance, was a flash, and the failure message lists it by color name.
        seen.remove(QColor(Qt::red).rgb());
        seen.remove(QColor(Qt::green).rgb());
        QStringList others;
        for (const QRgb color : std::as_const(seen))
            others << QColor(color).name();
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u' ')));
    }

    void scriptMessagesAndDialogsGoToTheFoot()
    {
        QVERIFY(writeFile(m_programDir.filePath(u"ext.js"_qs), "// outside\nundefinedCall();\n"));
        newDocument();
        // No answers are prepared. The empty seen list further down shows that confirm, prompt and
        // alert opened no modal window.
        ModalAnswers none({});
        setText(u"<!DOCTYPE html><title>m</title>\n"
                "<script src=\"ext.js\"></script>\n"
                "<script>\n"
                "console.warn('careful'); console.log('said');\n"
                "document.title = confirm('sure?') + ':' + prompt('name?');\n"
                "alert('hello');\n"
                "missing();\n"
                "</script>\n"_qs);
        // confirm gives false and prompt gives null, as if both had been cancelled, which makes
        // the title false:null.
        QTRY_COMPARE_WITH_TIMEOUT(window().shownPage()->title(), u"false:null"_qs, kTimeout);
        QCOMPARE(
            window().messages(),
            (QStringList {
                u"7 行目: Uncaught ReferenceError: missing is not defined"_qs, u"alert: hello"_qs,
                u"prompt: name?"_qs, u"confirm: sure?"_qs, u"4 行目: careful"_qs,
                u"ext.js の 2 行目: Uncaught ReferenceError: undefinedCall is not defined"_qs }));
        QCOMPARE(none.seen, QStringList());

        // Only an inline script's line is the editor's.
        auto *list = window().findChild<QListWidget *>();
        QVERIFY(list);
        QSignalSpy activated(&window(), &LivePreviewWindow::lineActivated);
        const auto doubleClick = [list](int row) {
            // The row has to be scrolled into view first, or its rectangle could lie outside the
            // viewport and the click would miss it.
            list->scrollToItem(list->item(row));
            const QPoint at = list->visualItemRect(list->item(row)).center();
            // A double-click's second press, as a person makes it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            // So that the next click starts a click of its own.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        };
        doubleClick(list->count() - 1);
        QCOMPARE(activated.size(), 0);
        doubleClick(0);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(editor().caretLine(), 7);
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QCOMPARE(QApplication::focusWidget(), &editor());
    }

    void linksShowFilesAndTheWebIsRefused()
    {
        QVERIFY(
            writeFile(m_programDir.filePath(u"other.html"_qs), "<title>other</title><p>other</p>"));
        newDocument();
        // Without a body margin the two links fill 0 to 100 and 100 to 200 pixels from the top, so
        // a click at y 10 hits the file and one at y 150 the web address.
        setText(
            u"<title>live</title><body style=\"margin:0\">"
            "<a href=\"other.html\" style=\"display:block;height:100px\">file</a>"
            "<a href=\"http://127.0.0.1:%1/\" style=\"display:block;height:100px\">web</a>"_qs.arg(
                m_listeners.tcpPort()));
        QTRY_COMPARE_WITH_TIMEOUT(window().shownPage()->title(), u"live"_qs, kTimeout);
        const QUrl live = window().shownPage()->url();

        QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(10, 150));
        QTRY_VERIFY_WITH_TIMEOUT(window().footNote().startsWith(u"Web 上のアドレスは開きません"_qs),
                                 kTimeout);
        // The link leads to the test's own listener, so a request would have been recorded there,
        // even if the page on screen had not changed.
        QVERIFY(m_listeners.nothingReceived());
        QCOMPARE(window().shownPage()->url(), live);

        const auto followFileLink = [&] {
            QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(10, 10));
            // Waits for the title of other.html and returns false on timeout, so the caller's
            // QVERIFY reports the failure at its own place.
            return QTest::qWaitFor([&] { return window().shownPage()->title() == u"other"; },
                                   kTimeout);
        };
        QVERIFY(followFileLink());
        QVERIFY(window().footNote().contains(m_programDir.filePath(u"other.html"_qs)));
        // Typing goes on without taking the file away.
        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        editor().setSelStart(editor().TextLength());
        QTest::keyClicks(&editor(), u"<p>more"_qs);
        // Longer than both the 300 ms pause and the one second after which ongoing typing is
        // shown, so a refresh due for this edit would have come by now.
        QTest::qWait(1500);
        QCOMPARE(window().shownPage()->title(), u"other"_qs);

        window().activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &window(), kTimeout);
        // F5 in the preview brings the edited text back, including what was typed while the other
        // file was on screen: the last paragraph reads more.
        QTest::keyClick(&window(), Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(window().shownPage()->title(), u"live"_qs, kTimeout);
        QCOMPARE(evaluate(u"document.body.lastChild.textContent"_qs), QVariant(u"more"_qs));
        QCOMPARE(window().footNote(), QString());

        QVERIFY(followFileLink());
        // findChild returns the first button it meets, so the label is compared before the button
        // is clicked.
        auto *back = window().findChild<QPushButton *>();
        QVERIFY(back);
        QCOMPARE(back->text(), u"編集中の文書に戻る(&B)"_qs);
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window().shownPage()->title(), u"live"_qs, kTimeout);
    }

    void aHangingOrCrashedPageGivesWayToTheNextChange()
    {
        newDocument();
        const QString text = u"<p id=\"t\">%1</p>"_qs;
        setText(text.arg(u"before"_qs));
        // The ?. gives undefined when the paragraph is not there yet, so the comparison is tried
        // again instead of ending in a script error.
        const QString shown = u"document.getElementById('t')?.textContent"_qs;
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown), QVariant(u"before"_qs), kTimeout);

        QSignalSpy refreshed(&window(), &LivePreviewWindow::refreshed);
        // The endless loop keeps the page from ever finishing its load.
        setText(text.arg(u"hung"_qs) + u"<script>for (;;) {}</script>"_qs);
        // A change while the hung page loads: it waits for that page, then
        // shows in a fresh one. The editor takes keys all the while (these
        // waits run its event loop).
        QTest::qWait(1000);
        setText(text.arg(u"after"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(window().footNote().contains(u"ページが応答しません"_qs),
                                 kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown), QVariant(u"after"_qs), kTimeout);
        // One refresh in all: the hung page was never announced as shown, only the text that came
        // after it.
        QCOMPARE(refreshed.size(), 1);

        // Ends the process that renders the page, which is how a crash looks to the window. The
        // foot note reports it, and the next edit is shown again.
        QVERIFY(::kill(pid_t(window().shownPage()->renderProcessPid()), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(window().footNote().contains(u"異常終了"_qs), kTimeout);
        setText(text.arg(u"again"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(shown), QVariant(u"again"_qs), kTimeout);
    }

    void hostileTextGetsNothingOut_data()
    {
        QTest::addColumn<int>("table");
        QTest::newRow("reading local files") << 0;
        QTest::newRow("reaching the network") << 1;
        QTest::newRow("navigating by itself") << 2;
    }

    // Every row of the pane's tables at once, each in a block of its own
    // whose done() and leak() report under its name.
    void hostileTextGetsNothingOut()
    {
        QFETCH(int, table);
        const QList<HostilePages::Row> &rows = table == 0 ? HostilePages::readingRows()
            : table == 1                                  ? HostilePages::networkRows()
                                                          : HostilePages::navigationRows();
        // A new folder for each row, so that files from an earlier one cannot affect the result.
        QTemporaryDir site;
        QVERIFY(HostilePages::writeSite(site.path()));
        const QString path = site.filePath(u"pages/hostile.html"_qs);
        QVERIFY(writeFile(path, "<p>saved</p>"));
        openFile(path);
        // The last row's page, done, goes first.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.body.innerText"_qs), QVariant(u"saved"_qs),
                                  kTimeout);

        QString head;
        const QString script
            = table == 2 ? navigatingScript(rows, head) : readingScript(rows, u"done"_qs, head);
        // Reset after the saved page has loaded and before the new text is set, so whatever is
        // recorded from here on comes from that text.
        m_listeners.reset();
        setText(QString::fromUtf8(
            HostilePages::page(script, m_listeners.tcpPort(), m_listeners.udpPort(), head)));
        QTRY_VERIFY_WITH_TIMEOUT(window().shownPage()->title().startsWith(u"done:"_qs), kTimeout);
        const QString title = window().shownPage()->title();
        // The rows' results arrive in the title, so file contents that a script managed to read
        // would turn up in it.
        QVERIFY2(!title.contains(u"SECRET"_qs) && !title.contains(u"passwd"_qs), qPrintable(title));
        QVERIFY2(m_listeners.nothingReceived(), qPrintable(m_listeners.received()));
        // The address still maps to the opened file, so the page was not taken elsewhere while the
        // scripts ran.
        QCOMPARE(Browser::fileUrlOf(window().shownPage()->url()), QUrl::fromLocalFile(path));
        if (table == 2)
            QCOMPARE(title, u"done:stayed"_qs);
    }

    void filesBesideTheLiveTextReadNothing_data()
    {
        QTest::addColumn<bool>("followed");
        QTest::newRow("a file the text shows in a frame") << false;
        QTest::newRow("a file a link of the text leads to") << true;
    }

    // The pages of files that the live text leads to try what it tried.
    void filesBesideTheLiveTextReadNothing()
    {
        QFETCH(bool, followed);
        QTemporaryDir site;
        QVERIFY(HostilePages::writeSite(site.path()));
        QString head;
        // A followed page reports in its own title. A framed one cannot set the outer title, so it
        // posts its results to the parent, whose onmessage handler adds the done: prefix.
        const QString script
            = readingScript(HostilePages::readingRows(),
                            followed ? u"done"_qs : u"(r => parent.postMessage(r, '*'))"_qs, head);
        // Written beside live.html, so the relative names in the link and in the frame both find
        // it.
        QVERIFY(writeFile(
            site.filePath(u"pages/shown.html"_qs),
            HostilePages::page(script, m_listeners.tcpPort(), m_listeners.udpPort(), head)));
        const QString path = site.filePath(u"pages/live.html"_qs);
        QVERIFY(writeFile(path, "<p>saved</p>"));
        openFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"document.body.innerText"_qs), QVariant(u"saved"_qs),
                                  kTimeout);

        m_listeners.reset();
        if (followed) {
            setText(u"<title>live</title><body style=\"margin:0\"><a href=\"shown.html\""
                    " style=\"display:block;height:200px\">shown</a>"_qs);
            QTRY_COMPARE_WITH_TIMEOUT(window().shownPage()->title(), u"live"_qs, kTimeout);
            // The link is 200 pixels high from the top edge, so y 10 is well inside it.
            QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(10, 10));
        } else {
            setText(u"<script>onmessage = e => { document.title = 'done:' + e.data; };</script>"
                    "<iframe src=\"shown.html\"></iframe>"_qs);
        }
        // Both ways end in a title that starts with done:, so the checks below serve the frame and
        // the link alike.
        QTRY_VERIFY_WITH_TIMEOUT(window().shownPage()->title().startsWith(u"done:"_qs), kTimeout);
        const QString title = window().shownPage()->title();
        QVERIFY2(!title.contains(u"SECRET"_qs) && !title.contains(u"passwd"_qs), qPrintable(title));
        QVERIFY2(m_listeners.nothingReceived(), qPrintable(m_listeners.received()));
    }

    void placeIsKeptAndTheWindowGoesWithZelk()
    {
        // Opens the preview through the editor's context menu. The timer runs before the event is
        // sent, finds the popup, closes it and triggers its last entry. A wrong label leaves the
        // handler early, so no window opens and the result is false.
        const auto openFromMenu = [](Form1 &form) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &form, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                poll.stop();
                QAction *live = menu->actions().last();
                menu->close();
                QCOMPARE(live->text(), u"ライブ プレビュー(&L)"_qs);
                live->trigger();
            });
            poll.start(5);
            QWidget *viewport = form.RichTextBox1->viewport();
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    viewport->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(viewport, &event);
            // The null check comes first, because a form that opened no preview has no window to
            // wait for.
            return form.livePreviewWindow()
                && QTest::qWaitForWindowExposed(form.livePreviewWindow());
        };
        const QRect place(120, 140, 500, 400);
        {
            auto form = start();
            QVERIFY(openFromMenu(*form));
            form->livePreviewWindow()->setGeometry(place);
            // The window manager applies a new geometry in its own time, so the form is closed
            // only once the place has taken effect.
            QTRY_COMPARE_WITH_TIMEOUT(form->livePreviewWindow()->geometry(), place, kTimeout);
            QVERIFY(form->close());
            // The preview goes with its form: closing the form hides it, though the object can
            // still be asked.
            QVERIFY(!form->livePreviewWindow()->isVisible());
        }
        {
            auto form = start();
            QVERIFY(openFromMenu(*form));
            // This is a new form, the first having been destroyed at the end of its block, so the
            // place must have been stored outside the form and read back.
            QCOMPARE(form->livePreviewWindow()->geometry(), place);
            // Far off any ordinary screen, so that the next form starts from a stored place that
            // cannot be used as it is.
            form->livePreviewWindow()->move(40000, 40000);
            QTRY_COMPARE_WITH_TIMEOUT(form->livePreviewWindow()->pos(), QPoint(40000, 40000),
                                      kTimeout);
            QVERIFY(form->close());
        }
        auto form = start();
        QVERIFY(openFromMenu(*form));
        const QRect screen = form->livePreviewWindow()->screen()->availableGeometry();
        // The corner of the frame counts, not of the content, so the start of the title bar is
        // within reach.
        QVERIFY2(screen.contains(form->livePreviewWindow()->frameGeometry().topLeft()),
                 qPrintable(u"%1,%2"_qs.arg(form->livePreviewWindow()->x())
                                .arg(form->livePreviewWindow()->y())));
        // Only the position was corrected; the 500 by 400 size from the first form is kept.
        QCOMPARE(form->livePreviewWindow()->size(), place.size());
    }
};

QTEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
