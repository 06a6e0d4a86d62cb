/*
 * Drives the RichTextBox editor through its own calls and through synthetic key, input method and
 * clipboard input, then checks text, saved bytes, signals and styles. The helpers at the top work
 * out the style or color each UTF-8 byte of a text should have, and read what Scintilla holds
 * through ScintillaCalls, so that a test can compare the two. Positions given to the box count
 * UTF-16 units while those given to ScintillaCalls count bytes, so the two agree only where the
 * text before them is ASCII. Refused loads and saves are expected as AppError exceptions.
 */
#include "AppError.h"
#include "Cp932.h"
#include "EditorColors.h"
#include "FontSetting.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "Strikethrough.h"
#include "TagSet.h"
#include "TestSettings.h"
#include "Twips.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestSettings::kTag;
using TestSettings::kTags;
using TestSettings::kText;
// A color outside the rule's two, so a style that shows it can only have come from an explicit
// color call.
constexpr Color kGreen = 0x00FF00;

QString documentPath(const QString &name)
{
    // ZELK_TEST_DATA has to be a string literal supplied by the build, since it is joined to the
    // next literal at compile time.
    return QStringLiteral(ZELK_TEST_DATA "/documents/") + name;
}

// A file that cannot be opened gives empty bytes, the same result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The file is flushed and closed when the local QFile goes out of scope, so a test can load the
// path as soon as this returns. A failed QVERIFY leaves only this helper: the failure is recorded,
// but the calling test runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

Color tagRule(char32_t ch)
{
    // The range test comes first because the cast keeps only 16 bits: U+1F600 would be looked up
    // as U+F600. Characters beyond U+FFFF are therefore plain text under this rule.
    return ch < 0x10000 && kTags.contains(QChar(char16_t(ch))) ? kTag : kText;
}

// The style of each byte of the document, as Scintilla holds it.
QList<int> styles(const RichTextBox &box)
{
    QList<int> result;
    const ScintillaCalls sci(box);
    for (long i = 0; i < sci.length(); ++i)
        result.append(sci.styleAt(i));
    return result;
}

// The styles a text gets from the tag rule, one per UTF-8 byte.
QList<int> tagRuleStyles(const QString &text)
{
    QList<int> result;
    // Walks whole code points, so a surrogate pair is judged once and gives four entries. "a<あ"
    // gives 0, 1, 0, 0, 0: one entry for each ASCII character and three for the kana.
    for (const char32_t ch : text.toUcs4()) {
        const int style = tagRule(ch) == kTag ? 1 : 0;
        for (qsizetype i = 0; i < QString::fromUcs4(&ch, 1).toUtf8().size(); ++i)
            result.append(style);
    }
    return result;
}

// Compares by what is seen and not by style number: several styles may carry the same color, and
// long runs are deliberately spread over such styles. The position is a byte offset.
Color foreOfStyleAt(const RichTextBox &box, long position)
{
    const ScintillaCalls sci(box);
    return sci.styleFore(sci.styleAt(position));
}

// The color of each byte of the document, as its style shows it.
QList<Color> colors(const RichTextBox &box)
{
    QList<Color> result;
    for (long i = 0; i < ScintillaCalls(box).length(); ++i)
        result.append(foreOfStyleAt(box, i));
    return result;
}

// The colors the tag rule gives text, one per UTF-8 byte.
QList<Color> ruleColors(const QString &text, const QString &tags)
{
    QList<Color> result;
    for (const char32_t ch : text.toUcs4()) {
        // The tags are a parameter here, and they are compared as code points, so a tag character
        // such as 😀 is matched whole, which tagRule cannot do.
        const Color color = tags.toUcs4().contains(ch) ? kTag : kText;
        result.append(QList<Color>(QString::fromUcs4(&ch, 1).toUtf8().size(), color));
    }
    return result;
}

// The longest run of one style number: Scintilla reuses the measured width
// only of pieces shorter than 30 bytes.
long longestRun(const RichTextBox &box)
{
    const QList<int> all = styles(box);
    long longest = 0;
    // Each round starts at a new run and jumps to its end, so styles 0 0 1 1 1 measure 2 and then
    // 3. An empty document gives 0.
    for (qsizetype i = 0; i < all.size();) {
        qsizetype next = i + 1;
        while (next < all.size() && all[next] == all[i])
            ++next;
        longest = std::max<long>(longest, next - i);
        i = next;
    }
    return longest;
}

// The rule's color of every byte, as the character's style shows it.
void verifyRuleColors(const RichTextBox &box)
{
    const QByteArray utf8 = box.Text().toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        // Knows only the two angle brackets, so it suits texts that hold no other tag character.
        // Comparing single bytes is sound because every byte of a multi-byte UTF-8 character is 80
        // or above and cannot equal "<" or ">".
        const Color expected = utf8[i] == '<' || utf8[i] == '>' ? kTag : kText;
        QCOMPARE(foreOfStyleAt(box, i), expected);
    }
}

// Leaves the text as an unedited starting point: undo cannot go back past it, and isModified() is
// false until the next edit. Signals from setText have already gone out, so a spy created after
// this call counts only what the test does.
void startFresh(RichTextBox &box, const QString &text)
{
    box.setText(text);
    ScintillaCalls(box).emptyUndoBuffer();
    ScintillaCalls(box).setSavePoint();
}

// Text drawn from pieces, ASCII and not, with tags, spaces and stops among them.
QString mixedText(int pieces)
{
    const QStringList from = { u"a"_qs,  u"<"_qs, u" "_qs, u"あ"_qs,   u"、"_qs, u"。"_qs,
                               u"＜"_qs, u"😀"_qs, u"é"_qs, u"\r\n"_qs, u"ｶ"_qs,  u"bc"_qs };
    // The seed is fixed, so each run tests the same text and a failing row can be repeated.
    QRandomGenerator random(932);
    QString text;
    for (int i = 0; i < pieces; ++i) {
        // Long stretches of one kind as well as quick alternation.
        const QString &piece = from[random.bounded(from.size())];
        // About one piece in four is repeated, 1 to 39 times since the upper bound is excluded;
        // the others appear once.
        text += piece.repeated(random.bounded(4) == 0 ? random.bounded(1, 40) : 1);
    }
    return text;
}

} // namespace

// A slot whose name ends in _data fills the table over which Qt Test runs the slot of the same
// name without that ending. The tests build their own boxes, so no editor state passes between
// them, but the clipboard belongs to the whole process: a test that pastes has to set it first.
class TestRichTextBox : public QObject
{
    Q_OBJECT

private slots:
    void loadedDocumentSavesToTheSameBytes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<DocumentCodec::Encoding>("encoding");

        QTest::newRow("utf-8, LF") << u"utf8.html"_qs << DocumentCodec::Encoding::Utf8;
        QTest::newRow("utf-8 bom, CR LF")
            << u"utf8-bom.html"_qs << DocumentCodec::Encoding::Utf8Bom;
        QTest::newRow("utf-8 bom, then a U+FEFF of the text")
            << u"utf8-bom-twice.html"_qs << DocumentCodec::Encoding::Utf8Bom;
        QTest::newRow("code page 932, CR LF")
            << u"cp932-crlf.html"_qs << DocumentCodec::Encoding::Cp932;
        QTest::newRow("utf-16le bom") << u"utf16le-bom.html"_qs << DocumentCodec::Encoding::Utf16LE;
        QTest::newRow("utf-16be bom") << u"utf16be-bom.html"_qs << DocumentCodec::Encoding::Utf16BE;
        // ASCII bytes read the same in UTF-8 and in code page 932, so the bytes alone decide
        // nothing. The expected answer, code page 932, fixes which encoding characters added later
        // are saved in.
        QTest::newRow("ascii, LF") << u"ascii-lf.html"_qs << DocumentCodec::Encoding::Cp932;
        QTest::newRow("CR") << u"cr.html"_qs << DocumentCodec::Encoding::Cp932;
        QTest::newRow("mixed line endings")
            << u"mixed-endings.html"_qs << DocumentCodec::Encoding::Cp932;
    }
    void loadedDocumentSavesToTheSameBytes()
    {
        QFETCH(QString, file);
        QFETCH(DocumentCodec::Encoding, encoding);
        QTemporaryDir dir;
        const QString saved = dir.filePath(file);

        RichTextBox box;
        const DocumentFile::Format format = box.LoadFile(documentPath(file));
        QCOMPARE(format.encoding, encoding);
        // The caller hands back the encoding that LoadFile reported. The comparison is then made
        // on bytes and not on text, so a lost byte order mark or a changed line ending fails as
        // well.
        box.SaveFile(saved, format.encoding);

        QCOMPARE(readBytes(saved), readBytes(documentPath(file)));
    }

    void largeLoadKeepsACharacterCutByItsSlices_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        // The editor takes a file in slices of 4 MiB of UTF-8; each prefix
        // puts that boundary inside a character.
        const int threes = 1400000;
        // The boundary is at byte 4,194,304, and both counts give 4,200,000 bytes of UTF-8, just
        // past it. With three-byte characters it leaves a remainder of 1, or of 2 behind the
        // prefix "ab". With four-byte characters behind "a" it leaves 3. Changing a prefix or the
        // slice size moves the cut, possibly onto a character's edge where the row would test
        // nothing.
        const int fours = 1050000;
        QTest::newRow("code page 932, after the first of three bytes")
            << QByteArray("\x82\xA0").repeated(threes) << u"あ"_qs.repeated(threes);
        QTest::newRow("code page 932, after the second of three bytes")
            << "ab" + QByteArray("\x82\xA0").repeated(threes) << "ab" + u"あ"_qs.repeated(threes);
        QTest::newRow("utf-8, after the third of four bytes")
            << "a" + u"😀"_qs.repeated(fours).toUtf8() << "a" + u"😀"_qs.repeated(fours);
    }
    void largeLoadKeepsACharacterCutByItsSlices()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"large.html"_qs);
        writeBytes(path, bytes);

        RichTextBox box;
        // Any insertion QScintilla tells of is a string of its own: no slice
        // may start or end inside a character.
        int cut = 0;
        connect(
            &box, &QsciScintillaBase::SCN_MODIFIED, &box,
            [&](int, int type, const char *inserted, int length) {
                // The type is checked first because other modifications are reported through the
                // same signal. fromUtf8 turns an incomplete sequence into U+FFFD, and none of the
                // texts contains that character, so finding one means that an insertion was cut.
                if ((type & QsciScintillaBase::SC_MOD_INSERTTEXT)
                    && QString::fromUtf8(inserted, length).contains(QChar::ReplacementCharacter))
                    ++cut;
            });
        const DocumentCodec::Encoding encoding = box.LoadFile(path).encoding;
        QCOMPARE(cut, 0);
        QCOMPARE(box.TextLength(), int(text.size()));
        QCOMPARE(box.Text(), text);
        // Sends the last position through the conversion from UTF-16 units to bytes and back over
        // the whole text. In the emoji row that is 2,100,001 units against 4,200,001 bytes.
        box.setSelStart(box.TextLength());
        QCOMPARE(box.SelStart(), int(text.size()));
        box.SaveFile(path, encoding);
        QCOMPARE(readBytes(path), bytes);
    }

    void keysTypedAfterALoadOrReplaceAllLeaveTheTextWhereItIs_data()
    {
        QTest::addColumn<bool>("replaceAll");
        QTest::newRow("after a load") << false;
        QTest::newRow("after a replace all that grew the text by megabytes") << true;
    }
    // Scintilla moves the whole text and its styles to a larger buffer when
    // its gap runs out: right after a load or a replace all, that would be
    // the first keys.
    void keysTypedAfterALoadOrReplaceAllLeaveTheTextWhereItIs()
    {
        QFETCH(bool, replaceAll);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        const QByteArray line = "<p>text</p>\r\n";
        writeBytes(path, line.repeated(1000));
        RichTextBox box;
        box.LoadFile(path);
        if (replaceAll) {
            QList<TextReplacement> replacements;
            // A line is 13 bytes and its "text" starts at 3, so the starts are 3, 16, 29 and so
            // on, 1000 of them. They are offsets in the text before any replacement, since the
            // list is complete before it is applied. Each entry adds 2996 bytes, almost 3 MB
            // together.
            for (long start = 3; start < box.utf8().size(); start += line.size())
                replacements.append({ start, 4, QByteArray(3000, 'w') });
            box.replaceAll(replacements);
        }
        box.setSelStart(box.TextLength());
        // The address is kept as a number, to be compared and not read through. The test relies on
        // utf8() giving the editor's own buffer: if the address is the same after 100 letters and
        // a two-byte line ending, nothing was moved. The caret is already at the end, where the
        // typing happens.
        const auto before = quintptr(box.utf8().constData());
        for (int key = 0; key < 100; ++key)
            QTest::keyClick(&box, Qt::Key_A);
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(box.utf8().endsWith(QByteArray(100, 'a') + "\r\n"));
        QCOMPARE(quintptr(box.utf8().constData()), before);
    }

    void loadedTextIsDecoded()
    {
        RichTextBox box;
        box.LoadFile(documentPath(u"cp932-crlf.html"_qs));
        QCOMPARE(box.Text(), u"<html>\r\n<p>日本語のテキスト</p>①～\r\n</html>\r\n"_qs);
        QCOMPARE(box.TextLength(), int(box.Text().size()));
    }

    // Scintilla keeps a gap where the last edit was; the save must see the
    // text whole on both sides of it.
    void textEditedInTheMiddleSavesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        RichTextBox box;
        const DocumentCodec::Encoding encoding
            = box.LoadFile(documentPath(u"cp932-crlf.html"_qs)).encoding;
        QString expected = box.Text();
        // The place is between two three-byte characters: の is at 14 in the decoded text, so the
        // insertion goes in at 15. A save that lost or doubled bytes at the gap would damage a
        // character on one side.
        const int middle = int(expected.indexOf(u"のテ"_qs)) + 1;
        box.setSelStart(middle);
        box.insert(u"本①x"_qs);
        expected.insert(middle, u"本①x"_qs);

        box.SaveFile(path, encoding);
        // The expected string was edited separately from the box and is encoded directly, so the
        // comparison does not depend on what the box says its text is.
        QCOMPARE(readBytes(path), Cp932::encode(expected));
    }

    void unencodableCharacterRefusesTheSaveAndWritesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        const QByteArray original = readBytes(documentPath(u"cp932-crlf.html"_qs));
        writeBytes(path, original);
        RichTextBox box;
        const DocumentCodec::Encoding encoding = box.LoadFile(path).encoding;
        box.setSelStart(box.TextLength());
        box.insert(u"x😀"_qs);

        try {
            box.SaveFile(path, encoding);
            // QFAIL returns from the test and does not throw, so the handler below cannot swallow
            // it.
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
            QVERIFY2(error.description().contains(u"「😀」(4 行目)"_qs),
                     qPrintable(error.description()));
        }
        QCOMPARE(readBytes(path), original);
        // The folder listing shows that the refused save left no temporary or partial file beside
        // the page.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { u"page.html"_qs });
    }

    // A file with bytes that code page 932 cannot read is refused whole:
    // loaded with stand-ins, it would be saved back as other bytes.
    void codePage932FileIsSavedAsItsBytesOrRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("refusal");

        const QString refusal = u"コードページ 932 として読めないバイトがあります (%1)。"_qs;
        // The lone 80 is accepted as a character of its own, so the refusal must name the pair
        // that starts at byte 4. Lines and bytes both count from 1, and the byte given is the
        // first of the unreadable pair.
        QTest::newRow("80 and the pair 81 7F")
            << QByteArray("\x61\x80\x62\x81\x7F\x63") << QByteArray()
            << refusal.arg(u"1 行目、先頭から 4 バイト目");
        QTest::newRow("lead byte at the end") << QByteArray("a\r\nb\x82") << QByteArray()
                                              << refusal.arg(u"2 行目、先頭から 5 バイト目");
        QTest::newRow("lead byte before a line feed")
            << QByteArray("x\x82\ny") << QByteArray()
            << refusal.arg(u"1 行目、先頭から 2 バイト目");
        QTest::newRow("unassigned pair") << QByteArray("\x82\xA0\r\xEF\x40") << QByteArray()
                                         << refusal.arg(u"2 行目、先頭から 4 バイト目");
        QTest::newRow("single bytes 80, A0, FD-FF")
            << QByteArray("a\x80\xA0\xFD\xFE\xFF") << QByteArray("a\x80\xA0\xFD\xFE\xFF")
            << QString();
        QTest::newRow("control codes 1A, 1C, 7F")
            << QByteArray("\x1A\x1C\x7F") << QByteArray("\x1A\x1C\x7F") << QString();
        QTest::newRow("user-defined area")
            << QByteArray("\xF0\x40\xF9\xFC") << QByteArray("\xF0\x40\xF9\xFC") << QString();
        // The same character, in the code Windows writes for it.
        QTest::newRow("NEC-selected IBM kanji saves as the IBM code")
            << QByteArray("\xED\x40") << QByteArray("\xFA\x5C") << QString();
    }
    void codePage932FileIsSavedAsItsBytesOrRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"page.html"_qs);
        writeBytes(path, bytes);

        RichTextBox box;
        // Text that is recognizable afterwards: a refused load has to leave exactly this, neither
        // emptied nor partly replaced.
        startFresh(box, u"kept"_qs);
        std::optional<DocumentCodec::Encoding> encoding;
        try {
            encoding = box.LoadFile(path).encoding;
            // Reached only when the load did not throw, so it fails the rows that expect a
            // refusal. The opposite mistake is caught in the handler, where an unexpected error's
            // description is compared with an empty string.
            QVERIFY2(refusal.isEmpty(), "loaded");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::InvalidProcedureCall));
            QCOMPARE(error.description(), refusal);
            QCOMPARE(box.Text(), u"kept"_qs);
            // A refused row ends here, as there is no encoding to save with; its "saved" column is
            // left empty and goes unread.
            return;
        }
        QCOMPARE(encoding, std::optional(DocumentCodec::Encoding::Cp932));
        box.SaveFile(path, *encoding);
        QCOMPARE(readBytes(path), saved);
    }

    void failedLoadLeavesTheDocument()
    {
        RichTextBox box;
        startFresh(box, u"kept"_qs);
        // Created after startFresh, whose setText would otherwise be counted. A load that cleared
        // the box before it found the file missing would show up here as well as in the text.
        QSignalSpy changes(&box, &RichTextBox::Change);
        try {
            box.LoadFile(documentPath(u"missing.html"_qs));
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::FileNotFound));
        }
        QCOMPARE(box.Text(), u"kept"_qs);
        QCOMPARE(changes.count(), 0);
    }

    void failedSaveRaisesTheFileError()
    {
        QTemporaryDir dir;
        RichTextBox box;
        box.setText(u"a"_qs);
        try {
            // The save is not expected to create missing folders. A missing folder has an error
            // number of its own, apart from the FileNotFound of a missing file.
            box.SaveFile(dir.filePath(u"no/such/folder/a.html"_qs), DocumentCodec::Encoding::Cp932);
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.number(), int(AppError::PathNotFound));
        }
    }

    void typedEnterTakesTheDocumentsLineEnding_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ending");

        QTest::newRow("LF") << u"utf8.html"_qs << u"\n"_qs;
        QTest::newRow("CR LF") << u"cp932-crlf.html"_qs << u"\r\n"_qs;
        QTest::newRow("CR") << u"cr.html"_qs << u"\r"_qs;
    }
    void typedEnterTakesTheDocumentsLineEnding()
    {
        QFETCH(QString, file);
        QFETCH(QString, ending);
        RichTextBox box;
        box.LoadFile(documentPath(file));
        const QString before = box.Text();

        // Typing at the very start makes the result easy to state: the ending, then the untouched
        // text. Nothing sets the line ending by hand, so it has to come from the load.
        box.setSelStart(0);
        QTest::keyClick(&box, Qt::Key_Return);

        QCOMPARE(box.Text(), ending + before);
    }

    void positionsCountUtf16CodeUnits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("readStart");
        QTest::addColumn<QString>("selected");

        // "x\r\n" then "aあ😀b": a 3, あ 4, 😀 5-6, b 7, end 8.
        QTest::newRow("ascii after a line") << 3 << 1 << 3 << u"a"_qs;
        QTest::newRow("double-byte") << 4 << 1 << 4 << u"あ"_qs;
        QTest::newRow("emoji") << 5 << 2 << 5 << u"😀"_qs;
        QTest::newRow("half an emoji takes all of it") << 5 << 1 << 5 << u"😀"_qs;
        // Position 6 lies between the two halves of the surrogate pair. Reading it back gives 5,
        // and a length of 1 from there would end at 6, again inside the pair, so the selection
        // grows to take in the whole emoji. In bytes, the emoji runs from 7 to 11.
        QTest::newRow("inside an emoji: its start") << 6 << 1 << 5 << u"😀"_qs;
        QTest::newRow("after the emoji") << 7 << 1 << 7 << u"b"_qs;
        QTest::newRow("end of text") << 8 << 1 << 8 << QString();
        // A start beyond the text is brought back to its length, 8, and nothing can be selected
        // from there.
        QTest::newRow("beyond the end") << 20 << 1 << 8 << QString();
    }
    void positionsCountUtf16CodeUnits()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, readStart);
        QFETCH(QString, selected);
        const QString text = u"x\r\naあ😀b"_qs;
        QTemporaryDir dir;
        const QString path = dir.filePath(u"positions.txt"_qs);
        writeBytes(path, text.toUtf8());
        // Typed in, and loaded over a document whose positions were already asked for.
        for (const bool loaded : { false, true }) {
            RichTextBox box;
            box.setText(u"earlier あ\r\ntext"_qs);
            // Makes the box convert a position in the earlier text, behind a three-byte character:
            // 11 is the start of "text" on its second line. Anything remembered from that
            // conversion and not dropped when the text is replaced would give wrong answers below.
            box.setSelStart(11);
            if (loaded)
                box.LoadFile(path);
            else
                box.setText(text);
            QCOMPARE(box.TextLength(), 8);

            box.setSelStart(start);
            QCOMPARE(box.SelStart(), readStart);
            // Setting the start also collapses the selection, so the length has to be set after
            // it, as the next lines do.
            QCOMPARE(box.SelText(), QString());
            box.setSelLength(length);
            QCOMPARE(box.SelStart(), readStart);
            QCOMPARE(box.SelText(), selected);
        }
    }

    // A zero-width no-break space that starts the text is a character of
    // it, not a byte order mark to drop: positions count it.
    void textKeepsALeadingZeroWidthNoBreakSpace()
    {
        RichTextBox box;
        const QString text = u"\uFEFF<p>あ"_qs;
        box.setText(text);
        QCOMPARE(box.Text(), text);
        QCOMPARE(box.TextLength(), int(text.size()));
    }

    void typedTextTakesTheInsertionStyle()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        // What the key-press handler does: the color of the character about
        // to be inserted.
        connect(&box, &RichTextBox::KeyPress, &box, [&box](char32_t keyAscii) {
            // Control keys such as Enter also raise KeyPress, with codes below 32, and are to keep
            // the insertion style that is already set.
            if (keyAscii >= 32)
                box.setSelColor(tagRule(keyAscii));
        });
        QTest::keyClicks(&box, u"<a href=x>"_qs);
        QCOMPARE(box.Text(), u"<a href=x>"_qs);
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));

        // With the handler still connected, each typed g would be set back to the rule's color
        // before it was inserted, and the green would be lost.
        disconnect(&box, &RichTextBox::KeyPress, &box, nullptr);
        box.setSelColor(kGreen);
        QTest::keyClicks(&box, u"gg"_qs);
        QCOMPARE(foreOfStyleAt(box, 10), kGreen);
        QCOMPARE(foreOfStyleAt(box, 11), kGreen);
        const int greenStyle = ScintillaCalls(box).styleAt(10);
        // Styles 0 and 1 belong to the rule, and Scintilla reserves 32 to 39 for its predefined
        // styles such as the default one. A style made for another color has to stay clear of both
        // ranges, or it would recolor text that does not use it.
        QVERIFY(greenStyle >= 2 && (greenStyle < 32 || greenStyle >= 40));
        // Asking for a color already in use has to give the same style again. Style numbers are
        // limited, so a new one for every call would run out.
        box.setSelColor(kGreen);
        QTest::keyClicks(&box, u"g"_qs);
        QCOMPARE(ScintillaCalls(box).styleAt(12), greenStyle);
    }

    // With a rule, nothing need answer KeyPress: a typed character takes its
    // style from the rule, whatever the insertion color was, and leaves it
    // as the insertion style for Enter and Tab.
    void typedTextTakesTheTagRuleAndControlKeysTheLastStyle()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setTagRule(std::make_shared<const TagSet>(kTags));
        box.setEolMode(QsciScintilla::EolUnix);
        box.setSelColor(kGreen);

        QTest::keyClicks(&box, u"a<"_qs);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClick(&box, Qt::Key_Tab);
        QTest::keyClicks(&box, u"b"_qs);
        QTest::keyClick(&box, Qt::Key_Tab);
        box.setSelColor(kGreen);
        QTest::keyClick(&box, Qt::Key_Tab);
        QTest::keyClicks(&box, u"="_qs);
        QCOMPARE(box.Text(), u"a<\n\tb\t\t="_qs);
        // One sign per byte: a dot for the text color, T for the tag color, ? for another. Enter
        // and the first tab follow "<" and are T, and the tab after b is a dot. The tab after
        // setSelColor is green and so ?, while "=" goes back to the rule.
        QCOMPARE(colorPattern(box, kText, kTag), u".TTT..?T"_qs);

        // A character typed over a selection styles the selection first, as
        // setSelColor would: undo brings the text back by the rule, not in
        // the selection's color.
        box.selectAll();
        box.setSelColor(kGreen);
        QTest::keyClicks(&box, u"x"_qs);
        box.undo();
        QCOMPARE(box.Text(), u"a<\n\tb\t\t="_qs);
        // The text comes back by the rule alone, so the line feed and the tabs also lose the
        // styles they had inherited when typed, including the green one.
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));
    }

    void selColorRestylesTheSelection()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        startFresh(box, u"abcd"_qs);
        box.setSelStart(1);
        box.setSelLength(2);
        box.setSelColor(kTag);
        // Start 1 and length 2 cover "bc". The characters on either side keep style 0.
        QCOMPARE(styles(box), (QList<int> { 0, 1, 1, 0 }));
    }

    void pastedPlainTextTakesTheTagRuleAndLineEnding()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setTagRule(std::make_shared<const TagSet>(kTags));
        box.LoadFile(documentPath(u"utf8.html"_qs));
        box.setSelStart(0);
        // The insertion color is set to the tag color on purpose: if paste took it, the pasted "a"
        // would come out as 1 and not 0.
        box.setSelColor(kTag);
        QGuiApplication::clipboard()->setText(u"a\r\n<b"_qs);

        box.paste();

        QVERIFY(box.Text().startsWith(u"a\n<b<html>"_qs));
        // The clipboard's CR LF has become the file's LF, so the paste is four bytes: a, LF, <, b.
        // The fifth byte is the "<" of the loaded "<html>", which is still 0, as loading does not
        // apply the rule by itself here; a restyle has to be asked for.
        QCOMPARE(styles(box).mid(0, 5), (QList<int> { 0, 0, 1, 0, 0 }));
    }

    void stylesMoveWithEditsBeforeThem()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        startFresh(box, u"<b>あ</b>"_qs);
        box.restyleByRule(0, box.TextLength(), TagSet(kTags), kText, kTag);

        box.setSelStart(0);
        QTest::keyClicks(&box, u"xy"_qs);
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));

        // Removes the two typed letters and the first "<" in one step. Everything after them moves
        // forward by three bytes, and each style has to move with its own character.
        box.setSelStart(0);
        box.setSelLength(3);
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.Text(), u"b>あ</b>"_qs);
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));
    }

    void ruleStylesShowTheRuleInShortPieces_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("text");

        // A range of length zero has to be accepted; both color lists are then empty and the
        // longest run is 0.
        QTest::newRow("empty") << kTags << QString();
        QTest::newRow("ASCII and Japanese alternate")
            << kTags << u"a<あ>b/い=c"_qs.repeated(20) + u"aあ"_qs.repeated(40);
        // The tag character itself lies outside the 16-bit range, so TagSet has to compare whole
        // characters and not surrogate halves.
        QTest::newRow("four-byte characters") << u"<😀"_qs << u"😀"_qs.repeated(30) + u"<a😀"_qs;
        QTest::newRow("full-width tag characters")
            << u"＜＞「"_qs << u"＜タグ＞「かぎ」ｶﾀｶﾅ"_qs.repeated(10) + u"＜"_qs;
        // One-color runs of 24, 25 and 147 bytes. The last cannot be cut inside a three-byte
        // character, so a piece holds 27 bytes at most and the run needs at least six.
        QTest::newRow("runs about a piece long")
            << kTags
            << QString(24, u'a') + u"<"_qs + QString(25, u'a') + u"<"_qs + QString(49, u'あ');
        QTest::newRow("words and sentences")
            << kTags << u"Web ページの作成と HTML の編集、今日はいい天気ですね。"_qs.repeated(8);
        QTest::newRow("ends in a character of several bytes")
            << kTags << u"abc<"_qs + QString(30, u'あ');
        QTest::newRow("many ASCII tag characters")
            << u"abcdefghijklmnopqrstuvwxyz"_qs << mixedText(2000);
        QTest::newRow("many tag characters of several bytes")
            << u"あア亜＜Ωé😀ー一、ｶ"_qs << mixedText(2000);
        QTest::newRow("mixed text") << u"<>/=＜😀 "_qs << mixedText(4000);
        QTest::newRow("combining marks stay with their letters")
            << kTags << u"cafe\u0301 ka\u3099ki\u302Ana"_qs.repeated(12) + u"<"_qs;
        QTest::newRow("kana with a combining voiced mark")
            << kTags << u"か\u3099き\u309Aくｶﾞﾞ"_qs.repeated(12);
        QTest::newRow("an Arabic word in a long run")
            << kTags << u"abc مرحبا بالعالم def"_qs.repeated(8);
        QTest::newRow("emoji with a variation selector")
            << kTags << u"a\u2764\uFE0Fb😀\u200D😀c"_qs.repeated(10);
    }
    // Every byte shows the rule's color, and no run of one style number is
    // as long as the pieces whose widths Scintilla keeps (shorter than 30 bytes).
    void ruleStylesShowTheRuleInShortPieces()
    {
        QFETCH(QString, tags);
        QFETCH(QString, text);

        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setText(text);
        box.restyleByRule(0, box.TextLength(), TagSet(tags), kText, kTag);
        // Colors and not style numbers are compared, because a long run is spread over several
        // styles that look the same.
        QCOMPARE(colors(box), ruleColors(text, tags));
        QVERIFY(longestRun(box) < 30);
    }

    void typedRunsArePiecedAsARestyleWould_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("words and sentences")
            << u"Web ページの作成と HTML の編集、今日はいい天気ですね。"_qs.repeated(3);
        QTest::newRow("combining marks")
            << u"cafe\u0301 ka\u3099ki\u302Ana か\u3099"_qs.repeated(4);
        QTest::newRow("an Arabic word") << u"abc مرحبا بالعالم def "_qs.repeated(3);
    }
    // Typed key by key, a long run changes style where a restyle of it
    // would, once past its first piece: that one grew before the run was
    // long and stays whole.
    void typedRunsArePiecedAsARestyleWould()
    {
        QFETCH(QString, text);
        // These 25 characters are the piece that is exempt from the comparison. They are ASCII, so
        // their count is also their length in bytes, which the loop at the end relies on.
        const QString firstPiece = QString(24, u'x') + u" "_qs;
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        for (const QChar ch : firstPiece + text) {
            // The events are built by hand because the text holds characters that have no key of
            // their own. Each QChar makes a whole character here, as no row goes beyond the 16-bit
            // range.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&box, &press);
        }
        QCOMPARE(box.Text(), firstPiece + text);

        const QList<int> typed = styles(box);
        box.restyleByRule(0, box.TextLength(), TagSet(kTags), kText, kTag);
        const QList<int> restyled = styles(box);
        // Only the places where the style changes are compared. The numbers themselves may differ,
        // since pieces alternate between alike styles and the typed text may have begun with
        // another one. The loop begins at 26, so both bytes of each pair lie past the first piece.
        for (qsizetype i = firstPiece.size() + 1; i < typed.size(); ++i)
            QCOMPARE(typed[i] != typed[i - 1], restyled[i] != restyled[i - 1]);
    }

    void restyleByRuleStylesEachCharacterOfTheRange()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        const QString text = u"a<あ>😀=\r\n<é>"_qs;
        startFresh(box, text);

        box.restyleByRule(0, box.TextLength(), TagSet(kTags), kText, kTag);
        QCOMPARE(styles(box), tagRuleStyles(text));

        // Only [2, 7) in another color: "あ>😀=".
        box.restyleByRule(2, 7, TagSet(kTags), kGreen, kGreen);
        const QList<int> after = styles(box);
        const QList<int> before = tagRuleStyles(text);
        // Turns the UTF-16 range into bytes: [2, 7) becomes [2, 11), as あ, >, 😀 and = take 3, 1, 4
        // and 1 bytes. Outside it the style numbers themselves must be unchanged.
        const long from = QStringView(text).left(2).toUtf8().size();
        const long to = QStringView(text).left(7).toUtf8().size();
        for (long i = 0; i < after.size(); ++i) {
            if (i >= from && i < to)
                QCOMPARE(foreOfStyleAt(box, i), kGreen);
            else
                QCOMPARE(after[i], before[i]);
        }
    }

    // A long run of one color is handed to Scintilla in short pieces of
    // alike styles; every piece follows later changes of color and font.
    void longRunsFollowColorAndFontChanges()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setText(QString(300, u'a') + u"<"_qs + QString(300, u'あ'));
        box.restyleByRule(0, box.TextLength(), TagSet(kTags), kText, kTag);
        // No restyle follows, so the text already in pieces can only change color if every style
        // that stands in for the text style is updated along with it.
        box.setStyleColors(kGreen, kTag);
        RichTextFont font = box.Font();
        font.Size = 20;
        font.Bold = true;
        box.setFont(font);

        const ScintillaCalls sci(box);
        for (long i = 0; i < sci.length(); ++i) {
            const int style = sci.styleAt(i);
            // The only tag character is at byte 300, right after the 300 one-byte letters.
            QCOMPARE(foreOfStyleAt(box, i), i == 300 ? kTag : kGreen);
            // Scintilla gives fractional sizes in hundredths of a point, so 20 is read back as
            // 2000.
            QCOMPARE(sci.styleSizeFractional(style), 2000L);
            QCOMPARE(sci.styleBold(style), true);
        }
    }

    // Pasted, restored by undo and typed, long runs of the rule's two styles
    // come in short pieces that look alike, whatever the colors then.
    void longRunsAreCutWhicheverWayTheyEnter()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setTagRule(std::make_shared<const TagSet>(kTags));
        // Holds a long run in each of the rule's two colors, 100 letters and 60 brackets, followed
        // by Japanese and ASCII mixed, so the cutting is tried on both styles.
        const QString line
            = QString(100, u'a') + QString(60, u'<') + u"あいう、えお。 ab "_qs.repeated(20);
        QGuiApplication::clipboard()->setText(line);
        box.paste();
        QCOMPARE(box.Text(), line);
        QVERIFY(longestRun(box) < 30);
        verifyRuleColors(box);

        box.selectAll();
        box.removeSelectedText();
        // Scintilla's undo restores characters and not their styles, so the whole line comes back
        // as one insertion and has to be colored and cut again.
        box.undo();
        QCOMPARE(box.Text(), line);
        QVERIFY(longestRun(box) < 30);
        verifyRuleColors(box);

        box.selectAll();
        box.removeSelectedText();
        // The handler asks for a color before each character, as an application without a rule
        // would. The pieces must still be cut when the color is asked for again and again in the
        // middle of a run.
        connect(&box, &RichTextBox::KeyPress, &box, [&box](char32_t keyAscii) {
            if (keyAscii >= 32)
                box.setSelColor(tagRule(keyAscii));
        });
        QTest::keyClicks(&box, QString(100, u'a') + QString(60, u'<') + u"ab cd "_qs.repeated(20));
        QVERIFY(longestRun(box) < 30);
        verifyRuleColors(box);

        box.setBackColor(kGreen);
        // The two colors trade places, so "<" now has to show the text color. A piece style that
        // missed the change would still show its old color, and the background is checked in the
        // same way.
        box.setStyleColors(kTag, kText);
        const QByteArray utf8 = box.Text().toUtf8();
        for (qsizetype i = 0; i < utf8.size(); ++i) {
            const ScintillaCalls sci(box);
            QCOMPARE(sci.styleBack(sci.styleAt(i)), kGreen);
            QCOMPARE(foreOfStyleAt(box, i), utf8[i] == '<' ? kText : kTag);
        }
    }

    void styleChangesAreNoEdits()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        startFresh(box, u"<p>text</p>"_qs);
        // Starts counting only after the text is in place. The steps below use every kind of
        // change to the look: selection color, rule, font with strikethrough, and background.
        QSignalSpy changes(&box, &RichTextBox::Change);

        box.setSelStart(3);
        box.setSelLength(4);
        box.setSelColor(kGreen);
        box.restyleByRule(0, box.TextLength(), TagSet(kTags), kText, kTag);
        RichTextFont font = box.Font();
        font.Bold = true;
        font.Strikethrough = true;
        box.setFont(font);
        box.setBackColor(kGreen);

        QCOMPARE(changes.count(), 0);
        QVERIFY(!box.isModified());
        QVERIFY(!box.isUndoAvailable());
    }

    void changeComesFromTypingAndDeleting()
    {
        RichTextBox box;
        QSignalSpy changes(&box, &RichTextBox::Change);
        QTest::keyClick(&box, Qt::Key_A);
        // One key is one Change, and so is the deletion, even though it leaves the text empty as
        // it was at the start.
        QCOMPARE(changes.count(), 1);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(changes.count(), 2);
        QCOMPARE(box.Text(), QString());
    }

    void loadFileRaisesChangeBeforeItReturns()
    {
        RichTextBox box;
        startFresh(box, u"old"_qs);
        QStringList seen;
        // Recording the text at each signal checks two things at once: the load raises exactly one
        // Change, and by then the box already holds the new text, not the old one or an empty one.
        connect(&box, &RichTextBox::Change, &box, [&] { seen.append(box.Text()); });

        box.LoadFile(documentPath(u"ascii-lf.html"_qs));

        QCOMPARE(seen, QStringList { u"<html>\n<p>plain</p>\n</html>\n"_qs });
        QVERIFY(!box.isModified());
        // A load is a new starting point. If undo were available here, it could bring back "old"
        // over the loaded file.
        QVERIFY(!box.isUndoAvailable());
        QCOMPARE(box.SelStart(), 0);
    }

    void lengthCountsUtf16UnitsOfEveryWidthAfterALoad()
    {
        RichTextBox box;
        QCOMPARE(box.TextLength(), 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"widths.txt"_qs);
        // Each width at each offset of an eight-byte word.
        const QString text = (u"aé€😀あ"_qs + u"b"_qs).repeated(9);
        writeBytes(path, "\xEF\xBB\xBF" + text.toUtf8());

        box.LoadFile(path);

        // One repeat is 14 bytes but 7 UTF-16 units, as the emoji counts as two, so 126 bytes of
        // text give a length of 63. The byte order mark written in front is no part of the text
        // and is not counted.
        QCOMPARE(box.TextLength(), int(text.size()));
        QCOMPARE(box.Text(), text);
    }

    void loadFileShowsTheStartWhereverTheOldTextWasScrolled()
    {
        RichTextBox box;
        box.resize(200, 100);
        box.show();
        // The widget has to be on screen with its real size, because how far it scrolls depends on
        // how many lines fit.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // One very long line and then 200 line breaks, so there is room to scroll sideways as well
        // as down.
        box.setText(QString(2000, u'x') + QString(200, u'\n'));
        const ScintillaCalls sci(box);
        sci.gotoPos(1999);
        sci.documentEnd();
        // Confirms that the view really has scrolled; otherwise the checks after the load would
        // hold without testing anything. The caret is now on an empty last line, so the sideways
        // offset is set by hand next.
        QVERIFY(sci.firstVisibleLine() > 0);
        sci.setXOffset(5000);

        box.LoadFile(documentPath(u"ascii-lf.html"_qs));

        QCOMPARE(box.SelStart(), 0);
        QCOMPARE(sci.firstVisibleLine(), 0L);
        QCOMPARE(sci.xOffset(), 0L);
    }

    void keyEventsComeInOrderWithTheirCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("text");

        // KeyDown carries the key's code, 65 for the A key with or without Shift, and then a sum
        // of 1 for Shift, 2 for Ctrl and 4 for Alt. KeyPress carries the character itself, 97 or
        // 65. Change comes last, when the text is already in the box.
        QTest::newRow("letter") << int(Qt::Key_A) << Qt::KeyboardModifiers() << u"a"_qs
                                << QStringList { u"KeyDown 65 0"_qs, u"KeyPress 97"_qs,
                                                 u"Change a"_qs }
                                << u"a"_qs;
        QTest::newRow("shifted letter")
            << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << u"A"_qs
            << QStringList { u"KeyDown 65 1"_qs, u"KeyPress 65"_qs, u"Change A"_qs } << u"A"_qs;
        // A character without a key code of its own is reported as key 0, while KeyPress gives its
        // full code point: 12354 is あ, U+3042.
        QTest::newRow("double-byte character")
            << 0 << Qt::KeyboardModifiers() << u"あ"_qs
            << QStringList { u"KeyDown 0 0"_qs, u"KeyPress 12354"_qs, u"Change あ"_qs } << u"あ"_qs;
        QTest::newRow("character code page 932 cannot hold")
            << int(Qt::Key_Eacute) << Qt::KeyboardModifiers() << u"é"_qs
            << QStringList { u"KeyDown 0 0"_qs, u"KeyPress 233"_qs, u"Change é"_qs } << u"é"_qs;
        // KeyPress reports the carriage return of the key, 13, but the text receives LF, the
        // ending of the file the test loads first.
        QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << u"\r"_qs
                               << QStringList { u"KeyDown 13 0"_qs, u"KeyPress 13"_qs,
                                                u"Change \n"_qs }
                               << u"\n"_qs;
        QTest::newRow("ctrl+v pastes after its events")
            << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier) << u"\x16"_qs
            << QStringList { u"KeyDown 86 2"_qs, u"KeyPress 22"_qs, u"Change clip"_qs }
            << u"clip"_qs;
        // The box is empty, so Delete has nothing to remove and no Change follows.
        QTest::newRow("delete: no key press")
            << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << QString()
            << QStringList { u"KeyDown 46 0"_qs } << QString();
        QTest::newRow("alt+f4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier)
                                << QString() << QStringList { u"KeyDown 115 4"_qs } << QString();
    }
    void keyEventsComeInOrderWithTheirCodes()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, keyText);
        QFETCH(QStringList, events);
        QFETCH(QString, text);
        RichTextBox box;
        // Loaded only so that the box takes over the LF line ending; the text is emptied right
        // after, and the ending is expected to outlast that.
        box.LoadFile(documentPath(u"utf8.html"_qs));
        startFresh(box, QString());
        QGuiApplication::clipboard()->setText(u"clip"_qs);
        QStringList seen;
        connect(&box, &RichTextBox::KeyDown, &box, [&](int code, int shift) {
            seen.append(u"KeyDown %1 %2"_qs.arg(code).arg(shift));
        });
        connect(&box, &RichTextBox::KeyPress, &box,
                [&](char32_t keyAscii) { seen.append(u"KeyPress %1"_qs.arg(uint(keyAscii))); });
        connect(&box, &RichTextBox::Change, &box, [&] { seen.append(u"Change "_qs + box.Text()); });

        // A hand-made event lets a row choose key and text independently, such as key 0 with あ.
        // sendEvent delivers it before returning, so the list is complete when it is compared.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, keyText);
        QCoreApplication::sendEvent(&box, &press);

        QCOMPARE(seen, events);
        QCOMPARE(box.Text(), text);
    }

    void inputMethodCompositionIsKeyCode229()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setTagRule(std::make_shared<const TagSet>(kTags));
        box.setSelColor(kTag);
        // Answers the composition key with a color, so the final check shows that committed text
        // follows the rule even when a handler has just chosen something else.
        connect(&box, &RichTextBox::KeyDown, &box, [&box](int code, int) {
            if (code == RichTextBox::kImeProcessKey)
                box.setSelColor(kGreen);
        });
        QSignalSpy keyDowns(&box, &RichTextBox::KeyDown);
        QSignalSpy changes(&box, &RichTextBox::Change);

        QInputMethodEvent composing(u"かん"_qs, {});
        QCoreApplication::sendEvent(&box, &composing);
        QCOMPARE(keyDowns.count(), 1);
        QCOMPARE(keyDowns.at(0), (QVariantList { 229, 0 }));
        // Text still being composed is no part of the document, so no Change may be raised for it
        // although KeyDown has come.
        QCOMPARE(changes.count(), 0);

        QInputMethodEvent commit;
        commit.setCommitString(u"<漢"_qs);
        QCoreApplication::sendEvent(&box, &commit);
        QCOMPARE(keyDowns.count(), 2);
        QCOMPARE(box.Text(), u"<漢"_qs);
        // Two characters committed together are one Change, while the commit raises a KeyDown of
        // its own.
        QCOMPARE(changes.count(), 1);
        // The commit takes the tag rule, whatever the insertion color.
        QCOMPARE(styles(box), tagRuleStyles(u"<漢"_qs));
    }

    // An input method asks for the text around the caret on every key it
    // composes: it gets the caret's line, or a part of a long one around the
    // caret, never the page's whole paragraph, and the caret's place in it in
    // code units.
    void inputMethodIsHandedTheTextAroundTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("surrounding");
        QTest::addColumn<int>("place");

        const QString line = u"<p>日本語のテキスト</p>"_qs;
        const QString lines = (line + u"\r\n"_qs).repeated(1000);
        QTest::newRow("a line among many without an empty one")
            << lines << int(lines.size() / 2 + 5) << line << 5;
        const QString last = lines + u"末尾"_qs;
        QTest::newRow("the last line") << last << int(last.size()) << u"末尾"_qs << 2;
        // Three bytes each: 1024 bytes on either side end inside a character,
        // which is left out whole.
        const QString longLine = u"語"_qs.repeated(10'000);
        // 1024 bytes hold 341 whole characters of three bytes with one byte left over. That gives
        // 341 on each side of the caret, 682 together, with the caret at 341.
        QTest::newRow("a long line, cut around the caret")
            << longLine << 5000 << u"語"_qs.repeated(341 + 341) << 341;
    }
    void inputMethodIsHandedTheTextAroundTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, surrounding);
        QFETCH(int, place);
        RichTextBox box;
        box.setText(text);
        box.setSelStart(caret);

        // Both values are asked for in one event, as the place only has a meaning within the text
        // that comes with it.
        QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCursorPosition);
        QCoreApplication::sendEvent(&box, &query);
        QCOMPARE(query.value(Qt::ImSurroundingText).toString(), surrounding);
        QCOMPARE(query.value(Qt::ImCursorPosition).toInt(), place);
    }

    void undoneTextComesBackByTheTagRule()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setTagRule(std::make_shared<const TagSet>(kTags));
        startFresh(box, u"ab"_qs);
        box.setSelStart(1);
        // Sets the tag color for what is inserted next, so the inserted emoji has a chance to get
        // a color the rule would not give it. After the undo it has to be plain text.
        box.setSelColor(kTag);
        QTest::keyClick(&box, '<');
        box.insert(u"😀>"_qs);
        box.setSelStart(0);
        box.setSelLength(box.TextLength());
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.Text(), QString());

        box.undo();

        QCOMPARE(box.Text(), u"a<😀>b"_qs);
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));

        // The second round shows that the styles are worked out afresh each time the text returns,
        // not just on the first undo.
        box.redo();
        QCOMPARE(box.Text(), QString());
        box.undo();
        QCOMPARE(styles(box), tagRuleStyles(box.Text()));
    }

    void fontComesFromSettingsText()
    {
        RichTextBox box;
        RichTextFont font = box.Font();
        font.Name = u"Noto Sans CJK JP"_qs;
        // "big" and the empty string give no value, so value_or keeps the 10.5 read before them.
        // The same pattern holds below, where "maybe" leaves the true that came from "-1".
        for (const QString &size : { u"10.5"_qs, u"big"_qs, QString() })
            font.Size = FontSizeFromSetting(size).value_or(font.Size);
        font.Bold = BooleanFromSetting(u"true"_qs).value_or(font.Bold);
        for (const QString &italic : { u"-1"_qs, u"maybe"_qs })
            font.Italic = BooleanFromSetting(italic).value_or(font.Italic);
        font.Underline = BooleanFromSetting(u"FALSE"_qs).value_or(font.Underline);
        font.Strikethrough = BooleanFromSetting(u"0"_qs).value_or(font.Strikethrough);
        box.setFont(font);
        font = box.Font();
        QCOMPARE(font.Name, u"Noto Sans CJK JP"_qs);
        QCOMPARE(font.Size, 10.5);
        QVERIFY(font.Bold);
        QVERIFY(font.Italic);
        QVERIFY(!font.Underline);
        QVERIFY(!font.Strikethrough);
        const ScintillaCalls sci(box);
        // The font has to reach the rule's two styles and Scintilla's default style alike. 10.5
        // points are 1050 hundredths.
        for (const int style : { 0, 1, int(QsciScintillaBase::STYLE_DEFAULT) }) {
            QCOMPARE(sci.styleSizeFractional(style), 1050);
            QCOMPARE(sci.styleBold(style), true);
            QCOMPARE(sci.styleItalic(style), true);
        }
    }

    void strikethroughCoversTheWholeTextAndTypedText()
    {
        RichTextBox box;
        startFresh(box, u"abc"_qs);
        RichTextFont font = box.Font();
        font.Strikethrough = true;
        box.setFont(font);
        box.setSelStart(3);
        // Typed after the font was set. The strikethrough is an indicator laid over ranges of
        // bytes and not a property of a style, so new text is struck only if the box extends the
        // range: bytes 3 and 4 here.
        QTest::keyClicks(&box, u"de"_qs);

        const auto struck = [&box](long position) {
            return ScintillaCalls(box).indicatorValueAt(Strikethrough::kFontIndicator, position);
        };
        for (long i = 0; i < 5; ++i)
            QCOMPARE(struck(i), 1);

        // Turning it off has to clear the typed part as well as the original three letters.
        font.Strikethrough = false;
        box.setFont(font);
        for (long i = 0; i < 5; ++i)
            QCOMPARE(struck(i), 0);
    }

    void backColorCoversEveryStyle()
    {
        RichTextBox box;
        box.setStyleColors(kText, kTag);
        box.setSelColor(kGreen);
        const int green = ScintillaCalls(box).styleAt(0);
        box.setText(u"x"_qs);
        box.setSelStart(0);
        box.setSelLength(1);
        // Gives the x a style made for this color, apart from the rule's two. The background set
        // below has to reach that style too, not only the fixed ones.
        box.setSelColor(kGreen);
        const int allocated = ScintillaCalls(box).styleAt(0);
        QVERIFY(allocated != green || allocated >= 2);

        box.setBackColor(0x123456);
        for (const int style : { 0, 1, allocated, int(QsciScintillaBase::STYLE_DEFAULT) })
            QCOMPARE(ScintillaCalls(box).styleBack(style), Color(0x123456));
    }

    void moveConvertsTwipsToPixels()
    {
        // A twip is 1/1440 of an inch, so pixels are twips times the dots per inch divided by
        // 1440: 15 twips at 96 make one pixel.
        QCOMPARE(twipsToPixels(1440, 96), 96);
        QCOMPARE(twipsToPixels(15, 96), 1);
        QCOMPARE(twipsToPixels(1440, 120), 120);

        RichTextBox box;
        if (box.logicalDpiX() != 96 || box.logicalDpiY() != 96)
            QSKIP("the expected place is given for 96 dots per inch");
        // At 96 dots per inch every value is divided by 15, giving left 10, top 20, width 100 and
        // height 200. On another screen these numbers would be wrong, hence the skip above.
        box.Move(150, 300, 1500, 3000);
        QCOMPARE(box.geometry(), QRect(10, 20, 100, 200));
    }
};

// Supplies main() with the application object that the widgets, events and clipboard need. The moc
// include has to follow because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestRichTextBox)
#include "tst_richtextbox.moc"
