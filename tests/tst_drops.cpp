/*
 * Sends made-up drags to the main window's editor and preview and checks what becomes of them. A
 * drag with a local file among its addresses replaces the document, after a question if there are
 * unsaved edits; one without goes into the editor as text. init() puts fresh program and document
 * folders in place before each test calls start(). The drag events go through the native window,
 * and the tests then wait for the question, the load or a quiet spell.
 */
#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "Form1.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"
#include "TestSettings.h"
#include "WindowSteps.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace WindowSteps;

namespace {

using TestSettings::kTag;
using TestSettings::kText;

const QByteArray kSettings = TestSettings::whole();

enum class Target { Editor, Preview };

// Drags data over the window and drops it on the target's middle, as the
// window system hands a drop to the window: the window finds the widget.
bool dropOn(Form1 &form, Target target, QMimeData *data)
{
    // The editor takes drops on its viewport, the child widget that shows the text. The middle of
    // either widget is mapped to the form's coordinates, as the events below go to the window.
    QWidget *widget = target == Target::Editor ? form.RichTextBox1->viewport()
                                               : static_cast<QWidget *>(form.WebBrowser1);
    const QPointF at = widget->mapTo(&form, widget->rect().center());
    // windowHandle() is null until the form has a native window, so the form must have one by now.
    QWindow *window = form.windowHandle();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    // A refused move ends the drag as it would for a user: no drop is sent and the caller gets
    // false. The data stays the caller's throughout.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// What a file manager puts in a drag: the files' addresses, their paths as
// plain text beside.
std::unique_ptr<QMimeData> filesFromFileManager(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    QStringList paths;
    // A local address becomes a plain path and a web address stays whole, so three addresses give
    // three lines of text.
    for (const QUrl &url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    data->setText(paths.join(u'\n'));
    return data;
}

} // namespace

class TestDrops : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_documents;

    QString document(const QString &name) const { return m_documents->filePath(name); }

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        // Assigning a new folder deletes the one left by the test before; the last pair goes with
        // the test object.
        m_programDir = std::make_unique<QTemporaryDir>();
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_documents->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), kSettings));
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
        AppDir::setOverride(m_programDir->path());
        QVERIFY(writeFile(document(u"first.html"_qs), "<b>first</b>"));
        QVERIFY(writeFile(document(u"second.html"_qs), "<i>second</i>"));
    }

    void cleanup() { AppDir::setOverride({}); }

    void aDroppedFileIsOpenedAsTheOpenCommandWould_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<ModalAnswers::Step>>("answers");
        QTest::addColumn<bool>("opens");

        // Two targets by three cases give six rows; only the last of each three, where Cancel
        // keeps the edit, expects no file to open.
        for (const auto &[target, name] :
             { std::pair { Target::Editor, "editor" }, std::pair { Target::Preview, "preview" } }) {
            QTest::addRow("%s, no changes", name)
                << target << false << QList<ModalAnswers::Step> {} << true;
            QTest::addRow("%s, changes let go", name)
                << target << true << QList { press(QMessageBox::No) } << true;
            QTest::addRow("%s, changes kept", name)
                << target << true << QList { press(QMessageBox::Cancel) } << false;
        }
    }

    void aDroppedFileIsOpenedAsTheOpenCommandWould()
    {
        QFETCH(Target, target);
        QFETCH(bool, changed);
        QFETCH(QList<ModalAnswers::Step>, answers);
        QFETCH(bool, opens);
        auto form = start();
        QVERIFY(form);
        if (changed) {
            QTest::keyClicks(form->RichTextBox1, u"x"_qs);
            // The flag reads false while there are unsaved edits and true after a load.
            QCOMPARE(form->RichTextChgFlg(), false);
        }
        const QString before = form->RichTextBox1->Text();

        const bool expectsQuestion = !answers.isEmpty();
        ModalAnswers modal(answers);
        // A web address first: the first local file is the one opened.
        const auto data
            = filesFromFileManager({ QUrl(u"https://example.org/a.html"_qs),
                                     QUrl::fromLocalFile(document(u"first.html"_qs)),
                                     QUrl::fromLocalFile(document(u"second.html"_qs)) });
        // The drop is accepted in every row, also where Cancel follows, so its result does not
        // tell whether the file was opened.
        QVERIFY(dropOn(*form, target, data.get()));
        if (expectsQuestion)
            QVERIFY(waitFor(modal));

        const QString first = QDir::toNativeSeparators(document(u"first.html"_qs));
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(form->DocumentPath(), first, kTimeout);
            QCOMPARE(form->RichTextBox1->Text(), u"<b>first</b>"_qs);
            QCOMPARE(colorPattern(*form->RichTextBox1, kText, kTag), u"T.T.....TT.T"_qs);
            QCOMPARE(form->RichTextChgFlg(), true);
            QCOMPARE(form->CommonDialog1.FileName, first);
            QTRY_COMPARE_WITH_TIMEOUT(QUrl(form->WebBrowser1->LocationURL()),
                                      QUrl::fromLocalFile(document(u"first.html"_qs)), kTimeout);
        } else {
            // Nothing signals that a file was not opened, so a late load gets 200 ms to show
            // itself before the old state is checked.
            QTest::qWait(200);
            QCOMPARE(form->DocumentPath(), QString());
            QCOMPARE(form->RichTextBox1->Text(), before);
            QCOMPARE(form->RichTextChgFlg(), false);
        }
        QCOMPARE(modal.seen.size(), expectsQuestion ? 1 : 0);
    }

    void aDropOfTextOrWebAddressesGoesInColored()
    {
        auto form = start();
        QVERIFY(form);
        ModalAnswers none({});
        auto text = std::make_unique<QMimeData>();
        text->setText(u"<p>"_qs);
        QVERIFY(dropOn(*form, Target::Editor, text.get()));
        // The whole text equals the dropped one, as the editor starts out empty. The second drop
        // lands in or beside this text, hence only contains() for it.
        QCOMPARE(form->RichTextBox1->Text(), u"<p>"_qs);
        QCOMPARE(colorPattern(*form->RichTextBox1, kText, kTag), u"T.T"_qs);
        const auto web = filesFromFileManager({ QUrl(u"https://example.org/"_qs) });
        QVERIFY(dropOn(*form, Target::Editor, web.get()));
        QVERIFY(form->RichTextBox1->Text().contains(u"https://example.org/"_qs));
        QTest::qWait(200);
        QCOMPARE(form->DocumentPath(), QString());
        QCOMPARE(none.seen, QStringList());
    }
};

QTEST_MAIN(TestDrops)
#include "tst_drops.moc"
