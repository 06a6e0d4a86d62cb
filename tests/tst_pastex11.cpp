#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Clipboard.h"
#include "EditorColors.h"
#include "Form1.h"
#include "RichTextBox.h"
#include "X11Steps.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Text copied in another X program (xclip) and pasted by a real Ctrl+V
// (xdotool) into the main window on a real X display.
using namespace X11Steps;

namespace {
constexpr Color kText = 0x000000;
constexpr Color kTag = 0x0000FF;

} // namespace

class TestPasteX11 : public QObject
{
    Q_OBJECT

public:
    // The program's own set-up around the application, as main() does it.
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    QTemporaryDir m_programDir;
    QProcess m_owner;

private slots:
    void initTestCase()
    {
        ApplicationSetup::afterApplication();
        if (QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(m_programDir.isValid());
        QFile ini(m_programDir.filePath(u"zelk.ini"_qs));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[TextColor]\r\ntxt=0\r\nTag=255\r\nTags=<>/\r\n");
        ini.close();
        AppDir::setOverride(m_programDir.path());
    }

    void textCopiedElsewhereArrivesColoredOnCtrlV()
    {
        Form1 form;
        QVERIFY(showActive(form));

        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write(u"<p>日本語</p>"_qs.toUtf8());
        m_owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kTimeout);

        QVERIFY(run(u"xdotool"_qs, { u"key"_qs, u"--clearmodifiers"_qs, u"ctrl+v"_qs }));

        QTRY_COMPARE_WITH_TIMEOUT(form.RichTextBox1->Text(), u"<p>日本語</p>"_qs, kTimeout);
        QCOMPARE(colorPattern(*form.RichTextBox1, kText, kTag), u"T.T...TT.T"_qs);
    }

    // The X primary selection pasted with the middle button, and a selection
    // dragged to the end of the text, by real mouse input.
    void middleButtonAndDragTakeTheTagRule()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;

        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::selectionChanged);
        m_owner.start(u"xclip"_qs,
                      { u"-selection"_qs, u"primary"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                        u"-quiet"_qs });
        QVERIFY(m_owner.waitForStarted());
        m_owner.write(QByteArray("x<a>\0/b", 8));
        m_owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kTimeout);

        const QPoint inside = box.viewport()->mapToGlobal(QPoint(20, 8));
        QVERIFY(run(u"xdotool"_qs,
                    { u"mousemove"_qs, QString::number(inside.x()), QString::number(inside.y()),
                      u"click"_qs, u"2"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), QString::fromUtf16(u"x<a>\0/b", 7), kTimeout);
        QCOMPARE(colorPattern(box, kText, kTag), u".T.T.T."_qs);

        // "<a>" dragged behind the rest.
        box.setSelStart(1);
        box.setSelLength(3);
        const auto pointOf = [&](long bytePosition) {
            return box.viewport()->mapToGlobal(QPoint(
                int(box.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL,
                                      bytePosition)),
                int(box.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, bytePosition))
                    + 6));
        };
        const QPoint from = pointOf(2);
        const QPoint to = pointOf(7) + QPoint(40, 0);
        QVERIFY(run(u"xdotool"_qs,
                    { u"mousemove"_qs, QString::number(from.x()), QString::number(from.y()),
                      u"mousedown"_qs, u"1"_qs, u"mousemove"_qs, QString::number(from.x() + 10),
                      QString::number(from.y()), u"mousemove"_qs, QString::number(to.x()),
                      QString::number(to.y()), u"mousemove"_qs, QString::number(to.x() + 2),
                      QString::number(to.y()), u"mouseup"_qs, u"1"_qs }));
        QTRY_COMPARE_WITH_TIMEOUT(box.Text(), QString::fromUtf16(u"x\0/b<a>", 7), kTimeout);
        QCOMPARE(colorPattern(box, kText, kTag), u"..T.T.T"_qs);
    }

    // The typed v goes in before the clipboard's owner is asked anything:
    // the owner, stopped, is let go on only once the letter is in, so the
    // conversion succeeds only if it waited for the letter.
    void typedVGoesInBeforeTheClipboardOwnerIsAsked()
    {
        Form1 form;
        QVERIFY(showActive(form));
        RichTextBox &box = *form.RichTextBox1;

        QProcess owner;
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        owner.start(u"xclip"_qs,
                    { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, u"UTF8_STRING"_qs, u"-i"_qs,
                      u"-quiet"_qs });
        QVERIFY(owner.waitForStarted());
        owner.write("<b>held</b>");
        owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kTimeout);
        const QString pid = QString::number(owner.processId());
        QVERIFY(run(u"kill"_qs, { u"-STOP"_qs, pid }));
        connect(&box, &RichTextBox::Change, this, [pid] {
            QProcess::execute(u"kill"_qs, { u"-CONT"_qs, pid });
        });

        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_V, u"v"_qs, Qt::NoModifier);
        QCOMPARE(box.Text(), u"v"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(Clipboard::hasRtf(), kTimeout);
        QCOMPARE(Clipboard::text(), u"<b>held</b>"_qs);
        QProcess::execute(u"kill"_qs, { u"-CONT"_qs, pid });
        owner.kill();
        owner.waitForFinished();
    }

    void cleanupTestCase()
    {
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished();
        }
    }
};

QTEST_MAIN(TestPasteX11)
#include "tst_pastex11.moc"
