#include "RichTextBox.h"
#include "TagSet.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Heard
{
    QAccessible::Event type;
    int position;
    QString text;

    bool operator==(const Heard &) const = default;
};

QList<Heard> heard;

// What a screen reader would be told: the insertions and removals, and
// where the caret went.
void record(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        heard.append({ event->type(), inserted->changePosition(), inserted->textInserted() });
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        heard.append({ event->type(), removed->changePosition(), removed->textRemoved() });
        break;
    }
    case QAccessible::TextCaretMoved: {
        const auto *moved = static_cast<QAccessibleTextCursorEvent *>(event);
        heard.append({ event->type(), moved->cursorPosition(), {} });
        break;
    }
    default:
        break;
    }
}

QList<Heard> edits()
{
    QList<Heard> only;
    for (const Heard &one : std::as_const(heard)) {
        if (one.type != QAccessible::TextCaretMoved)
            only.append(one);
    }
    return only;
}

char *toString(const Heard &one)
{
    return QTest::toString(u"%1 at %2: %3"_qs.arg(int(one.type)).arg(one.position).arg(one.text));
}

// Characters of several bytes before the caret, so that a position in
// bytes is no position in characters.
QString largeText()
{
    return u"<p class=\"x\">日本語のテキストです。</p>\n"_qs.repeated(20'000);
}

// Red tags on black text by the tag rule, which the editor styles as the view
// shows it, unless a screen reader listens: it may ask for any text's colors.
void recolorByTheRule(RichTextBox &box)
{
    box.setStyleColors(0x000000, 0x0000FF);
    box.restyleAllByRule(TagSet(u"<>"_qs), 0x000000, 0x0000FF);
}

// What a screen reader is told of the first tag after the middle, never shown.
QString middleTagAttributes(RichTextBox &box, const QString &text)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
    if (!accessible || !accessible->textInterface())
        return {};
    int start = 0;
    int end = 0;
    return accessible->textInterface()->attributes(int(text.indexOf(u'<', text.size() / 2)), &start,
                                                   &end);
}

} // namespace

// The editor as an assistive technology hears it, over a real AT-SPI bus
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON lets Qt take it without a screen reader
// running). The bus is started in the middle of the run.
class TestScreenReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QProcess m_bus;

    static void show(RichTextBox &box, const QString &text)
    {
        box.setText(text);
        box.resize(400, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }

    // Typed, deleted and pasted text deep in the text reaches the listener
    // with its place counted in characters from the start, as the text
    // interface, which it may ask, counts them too.
    static void editsAreHeardWhereTheyHappen(RichTextBox &box, QString text)
    {
        const int deep = int(text.size()) - 100;
        box.setSelStart(deep);
        QCoreApplication::processEvents();
        heard.clear();

        QTest::keyClick(&box, 'x');
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, u"語"_qs, Qt::NoModifier);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Delete);
        QGuiApplication::clipboard()->setText(u"<b>"_qs);
        box.paste();
        box.setSelStart(deep);
        box.setSelLength(2);
        box.paste();

        const QList<Heard> expected {
            { QAccessible::TextInserted, deep, u"x"_qs },
            { QAccessible::TextInserted, deep + 1, u"語"_qs },
            { QAccessible::TextRemoved, deep + 1, u"語"_qs },
            { QAccessible::TextRemoved, deep + 1, text.mid(deep, 1) },
            { QAccessible::TextInserted, deep + 1, u"<b>"_qs },
            { QAccessible::TextRemoved, deep, u"x<"_qs },
            { QAccessible::TextInserted, deep, u"<b>"_qs },
        };
        QCOMPARE(edits(), expected);
        text.replace(deep, 1, u"<b>b>"_qs);
        QCOMPARE(box.Text(), text);

        // QScintilla's own accessible object is the one asked, and it moves the caret.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(accessible && accessible->textInterface());
        QCOMPARE(accessible->textInterface()->text(deep, deep + 3), u"<b>"_qs);
        const Heard caret { QAccessible::TextCaretMoved, deep + 3, {} };
        QTRY_VERIFY(heard.contains(caret));
    }

    void startListener()
    {
        if (m_bus.state() == QProcess::NotRunning) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"XDG_RUNTIME_DIR"_qs, m_runtime.path());
            m_bus.setProcessEnvironment(environment);
            m_bus.start(QStringLiteral(ZELK_ATSPI_BUS_LAUNCHER), { u"--launch-immediately"_qs });
            QVERIFY(m_bus.waitForStarted());
        }
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20'000);
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(record);
        QVERIFY(!QAccessible::isActive());
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void listenerThatComesMidwayHearsWhereEditsHappen()
    {
        RichTextBox box;
        const QString text = largeText();
        show(box, text);
        recolorByTheRule(box);
        // None listens yet: the editor's accessible object is a plain
        // widget's, which counts no characters on a paint.
        QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(plain && !plain->textInterface());
        box.setSelStart(int(text.size()) - 100);
        QTest::keyClick(&box, 'y');
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClick(&box, Qt::Key_Delete);
        QString edited = text;
        edited.remove(int(text.size()) - 100, 1);
        QCOMPARE(box.Text(), edited);

        startListener();
        QVERIFY(middleTagAttributes(box, edited).contains(u";color:rgb(255,0,0);"_qs));

        editsAreHeardWhereTheyHappen(box, edited);
    }

    void editorMadeWhileOneListensIsHeard()
    {
        startListener();
        RichTextBox box;
        show(box, largeText());
        recolorByTheRule(box);
        QVERIFY(middleTagAttributes(box, largeText()).contains(u";color:rgb(255,0,0);"_qs));
        editsAreHeardWhereTheyHappen(box, largeText());
    }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreaderx11.moc"
