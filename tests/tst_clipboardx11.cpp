/*
 * Checks the conversion of the clipboard between two processes: one xclip offers text or RTF, the
 * program's functions convert it, and another xclip reads what is offered then. An X selection is
 * delivered by its owner on request, so this process must go on handling events while it waits.
 * The xclip started by offer() also shows who holds the clipboard: it ends when our side takes
 * over and runs on when the conversion leaves the content alone.
 */
#include "ClipboardContent.h"
#include "ConvertClipboard.h"
#include "ExpectedRtf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The clipboard as another X program sees it, with xclip as that program.
namespace {

// Large transfers go in pieces between the two programs.
constexpr int kTransferTimeout = 20000;

// Text color, tag color and tag characters. Red is the low byte of a color, so 0x0000FF is the
// table's \red255\green0\blue0, used as \cf1, and 0 is the black of \cf0.
const auto kColoring = std::make_shared<const TagRule>(0, 0x0000FF, u"<>"_qs);
constexpr QByteArrayView kBlackAndRed = R"({\colortbl\red0\green0\blue0;\red255\green0\blue0;})";

QStringList xclipArguments(const QString &target, const QString &direction)
{
    return { u"-selection"_qs, u"clipboard"_qs, u"-t"_qs, target, direction };
}

void stop(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

// Starts xclip as the clipboard's owner, offering bytes as target. -quiet
// keeps it in the foreground, so it ends when it loses the clipboard.
void offer(QProcess &owner, const QString &target, const QByteArray &bytes)
{
    // Watched from before the start, so that a quick change of owner is not missed.
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    owner.start(u"xclip"_qs, xclipArguments(target, u"-i"_qs) << u"-quiet"_qs);
    QVERIFY(owner.waitForStarted());
    owner.write(bytes);
    // xclip reads its input to the end before it offers it, so the channel has to be closed.
    owner.closeWriteChannel();
    QTRY_VERIFY(!changed.isEmpty());
}

// What xclip reads from the clipboard as target, empty if it fails. Waiting
// goes on handling events: that is how our side answers it.
QByteArray readBack(const QString &target)
{
    QProcess reader;
    reader.start(u"xclip"_qs, xclipArguments(target, u"-o"_qs));
    const bool finished = reader.waitForStarted()
        && QTest::qWaitFor([&reader] { return reader.state() == QProcess::NotRunning; },
                           kTransferTimeout);
    if (!finished || reader.exitCode() != 0) {
        stop(reader);
        return {};
    }
    return reader.readAllStandardOutput();
}

} // namespace

class TestClipboardX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void otherProgramSeesExactlyOurTextAndRtf_data();
    void otherProgramSeesExactlyOurTextAndRtf();
    void otherProgramsRtfIsLeftAlone();
    void cleanup();

private:
    // A member, so that cleanup() can end it after a failed check as well.
    QProcess m_owner;
};

void TestClipboardX11::initTestCase()
{
    // The clipboard of other platforms, such as offscreen, does not reach the X server, where
    // xclip looks.
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
}

void TestClipboardX11::otherProgramSeesExactlyOurTextAndRtf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    const QString line = u"<b>あ\r\n"_qs;
    // Each run of one color starts with its own \plain group: < and > in \cf1, b and the kana in
    // \cf0. The kana is written as its Shift-JIS bytes 82 A0, and the line end becomes \par.
    const QByteArray lineBody = "\\plain\\f2\\fs23\\cf1 <"
                                "\\plain\\f2\\fs23\\cf0 b"
                                "\\plain\\f2\\fs23\\cf1 >"
                                "\\plain\\f2\\fs23\\cf0 \\'82\\'A0"
                                "\r\\par "
                                "\\plain\\f2\\fs23\\cf0 \n";
    QTest::newRow("one line") << line << lineBody;
    // The body of one line is 113 bytes, so 20000 of them make about 2.26 million.
    QTest::newRow("megabytes of RTF") << line.repeated(20000) << lineBody.repeated(20000);
}

void TestClipboardX11::otherProgramSeesExactlyOurTextAndRtf()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);

    offer(m_owner, u"UTF8_STRING"_qs, text.toUtf8());
    const ClipboardContent offered = readClipboard();
    QVERIFY(offered.hasText);
    QVERIFY(!offered.hasRtf);

    convertPlainClipboard(kColoring);
    // Its end shows that the converted content has replaced what xclip offered.
    QTRY_COMPARE(m_owner.state(), QProcess::NotRunning);

    QCOMPARE(readBack(u"text/rtf"_qs), expectedRtf(kBlackAndRed, body));
    QCOMPARE(readBack(u"UTF8_STRING"_qs), text.toUtf8());
    // TARGETS is the list of formats the owner offers, which xclip prints one to a line.
    const QByteArrayList targets = readBack(u"TARGETS"_qs).split('\n');
    QVERIFY(targets.contains("text/rtf"));
    QVERIFY(!targets.contains("text/html"));
}

void TestClipboardX11::otherProgramsRtfIsLeftAlone()
{
    // The text holds < and >, so a conversion would show in the bytes compared below.
    const QByteArray theirs = R"({\rtf1\ansi{\colortbl;\red9\green9\blue9;}\cf1 <theirs>})";
    offer(m_owner, u"text/rtf"_qs, theirs);
    QVERIFY(readClipboard().hasRtf);

    convertPlainClipboard(kColoring);
    reconvertClipboard(kColoring);

    QCOMPARE(m_owner.state(), QProcess::Running);
    QCOMPARE(readClipboard().rtf, theirs);
}

void TestClipboardX11::cleanup()
{
    stop(m_owner);
}

QTEST_MAIN(TestClipboardX11)

#include "tst_clipboardx11.moc"
