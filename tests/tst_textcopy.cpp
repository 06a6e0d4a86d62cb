#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "TextCopy.h"

#include <QTest>
#include <optional>

namespace {

constexpr qsizetype kMiB = 1 << 20;
// Enough turns for any copy here, so that a copy that never ends fails.
constexpr int kMostTurns = 100'000;

// Several megabytes of numbered lines of markup and Japanese: a copy of many
// slices, and no two stretches alike, so that a piece copied from the wrong
// place shows.
QByteArray largeText()
{
    QByteArray text;
    for (int line = 0; text.size() < 4 * kMiB; ++line)
        text += "<p>日本語のテキスト " + QByteArray::number(line) + "</p>\r\n";
    return text;
}

// The start of the first line at or after position.
long lineAt(QByteArrayView text, qsizetype position)
{
    return long(text.indexOf("<p>", position));
}

// A box holding text whose gap is at gap, as after an edit there.
void fill(RichTextBox &box, const QByteArray &text, long gap)
{
    box.LoadText(text, DocumentCodec::LineEnding::CrLf);
    box.replaceBytes(gap, gap, "x");
    box.replaceBytes(gap, gap + 1, "");
}

// Runs turns of the event loop until copy is there, at most kMostTurns.
bool waitFor(const std::optional<QByteArray> &copy)
{
    for (int turn = 0; turn < kMostTurns && !copy; ++turn)
        QCoreApplication::processEvents();
    return copy.has_value();
}

} // namespace

class TestTextCopy : public QObject
{
    Q_OBJECT

private slots:
    void copyFollowsEditsMadeWhileItIsUnderWay_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("typed at the end") << 0;
        QTest::newRow("inserted at the start") << 1;
        QTest::newRow("inserted in the part copied") << 2;
        QTest::newRow("inserted in the part still to copy") << 3;
        QTest::newRow("deleted across the copied point") << 4;
        QTest::newRow("undone") << 5;
        QTest::newRow("replaced by a load") << 6;
        QTest::newRow("replace all") << 7;
    }
    void copyFollowsEditsMadeWhileItIsUnderWay()
    {
        QFETCH(int, edit);
        RichTextBox box;
        const QByteArray text = largeText();
        // The gap in the middle: slices must copy both sides of it.
        fill(box, text, lineAt(text, text.size() / 2));
        if (edit == 5)
            box.replaceBytes(10, 10, "<b>inserted</b>");
        std::optional<QByteArray> copy;
        TextCopy copier(box);
        copier.start([&](QByteArray utf8) { copy = std::move(utf8); });
        QVERIFY(!copy);
        // A megabyte or so copied.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!copy);

        const long length = ScintillaCalls(box).length();
        const QByteArrayView now = box.utf8();
        switch (edit) {
        case 0:
            box.replaceBytes(length, length, "typed");
            break;
        case 1:
            box.replaceBytes(0, 0, "<!-- -->");
            break;
        case 2:
            box.replaceBytes(lineAt(now, kMiB / 2), lineAt(now, kMiB / 2), "<i>a</i>");
            break;
        case 3:
            box.replaceBytes(lineAt(now, 3 * kMiB), lineAt(now, 3 * kMiB), "<i>b</i>");
            break;
        case 4:
            box.replaceBytes(lineAt(now, kMiB / 2), lineAt(now, 2 * kMiB), "");
            break;
        case 5:
            box.undo();
            break;
        case 6:
            box.LoadText(QByteArray("<p>another</p>").repeated(200'000),
                         DocumentCodec::LineEnding::CrLf);
            break;
        default:
            box.replaceAll({ { lineAt(now, 100), 3, "<u>" },
                             { lineAt(now, 2 * kMiB), 0, "new" },
                             { length - 4, 4, "" } });
            break;
        }
        const long gap = ScintillaCalls(box).gapPosition();
        QVERIFY(waitFor(copy));
        // The copy moved no text: the next key finds the gap where it was.
        QCOMPARE(ScintillaCalls(box).gapPosition(), gap);
        QCOMPARE(copy->size(), box.utf8().size());
        QVERIFY(*copy == box.utf8());
    }

    void droppedCopyIsNeverHandedOver()
    {
        RichTextBox box;
        fill(box, largeText(), 1000);
        int handedOver = 0;
        std::optional<QByteArray> last;
        TextCopy copier(box);
        copier.start([&](QByteArray) { ++handedOver; });
        QCoreApplication::processEvents();
        copier.start([&](QByteArray) { ++handedOver; });
        copier.cancel();
        QVERIFY(!copier.isUnderWay());
        for (int turn = 0; turn < 100; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(handedOver, 0);

        // Finished at once when asked, and a short text before start returns.
        copier.start([&](QByteArray utf8) { last = std::move(utf8); });
        copier.finish();
        QVERIFY(last && *last == box.utf8());
        last.reset();
        box.LoadText("<p>short</p>", DocumentCodec::LineEnding::CrLf);
        copier.start([&](QByteArray utf8) { last = std::move(utf8); });
        QCOMPARE(last, QByteArray("<p>short</p>"));
    }

    // Each edit before the copied part sends the copy back; typing there
    // without a pause must not keep the text from being kept.
    void copyPutOffByTypingBeforeItIsFinishedAtOnce()
    {
        RichTextBox box;
        fill(box, largeText(), 0);
        std::optional<QByteArray> copy;
        TextCopy copier(box);
        copier.start([&](QByteArray utf8) { copy = std::move(utf8); });
        for (int turn = 0; turn < kMostTurns && !copy; ++turn) {
            box.replaceBytes(0, 0, "a");
            QCoreApplication::processEvents();
        }
        QVERIFY(copy);
        QVERIFY(*copy == box.utf8());
    }
};

QTEST_MAIN(TestTextCopy)
#include "tst_textcopy.moc"
