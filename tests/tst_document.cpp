#include "AppError.h"
#include "Document.h"
#include "ModalAnswers.h"
#include "RichTextBox.h"
#include "TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString documentPath(const QString &name)
{
    return QStringLiteral(ZELK_TEST_DATA "/documents/") + name;
}

// What a test looks at in a document, to see that nothing of it moved.
struct State
{
    NativePath path;
    DocumentCodec::Encoding encoding;
    DocumentCodec::LineEnding lineEnding;
    bool modified;
    QString text;

    friend bool operator==(const State &, const State &) = default;
};

State stateOf(const Document &document, const RichTextBox &editor)
{
    return { document.path(), document.encoding(), document.lineEnding(), document.isModified(),
             editor.Text() };
}

} // namespace

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void editsLoadsAndSavesAreSignalled()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>a</p>"));
        RichTextBox editor;
        Document document(editor, nullptr);
        QSignalSpy edits(&document, &Document::textChanged);
        QSignalSpy replaced(&document, &Document::replacedOrSaved);

        document.startNew();
        QCOMPARE(replaced.count(), 1);
        QVERIFY(!document.isModified());

        editor.insert(u"x"_qs);
        QCOMPARE(edits.count(), 1);
        QVERIFY(document.isModified());
        // A style change is no edit.
        editor.setSelLength(1);
        editor.setSelColor(0x0000FF);
        QCOMPARE(edits.count(), 1);
        editor.removeSelectedText();
        QCOMPARE(edits.count(), 2);
        QCOMPARE(replaced.count(), 1);

        document.load(page);
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(edits.count(), 3);
        QVERIFY(!document.isModified());
        QCOMPARE(document.path(), NativePath(page));

        editor.insert(u"y"_qs);
        document.save(page, Document::SaveAs::DocumentsFile);
        QCOMPARE(replaced.count(), 3);
        QVERIFY(!document.isModified());
        QCOMPARE(readFile(page), QByteArray("y<p>a</p>"));
    }

    void aFailedLoadOrSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("target");

        QTest::newRow("load of a missing file")
            << u"utf16le-bom.html"_qs << u"x"_qs << false << u"missing.html"_qs;
        QTest::newRow("load of no code page 932")
            << u"cr.html"_qs << u"x"_qs << false << u"bad.html"_qs;
        QTest::newRow("save into a missing folder")
            << u"cr.html"_qs << u"x"_qs << true << u"no/such/page.html"_qs;
        QTest::newRow("save of what code page 932 cannot hold")
            << u"cp932-crlf.html"_qs << u"😀"_qs << true << u"page.html"_qs;
    }
    void aFailedLoadOrSaveChangesNothing()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, typed);
        QFETCH(bool, saving);
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        const QByteArray original = readFile(documentPath(fixture));
        QVERIFY(writeFile(page, original));
        QVERIFY(writeFile(dir.filePath(u"bad.html"_qs), "<p>\x82\x20</p>"));
        RichTextBox editor;
        Document document(editor, nullptr);
        document.load(page);
        editor.insert(typed);
        const State before = stateOf(document, editor);
        QSignalSpy edits(&document, &Document::textChanged);
        QSignalSpy replaced(&document, &Document::replacedOrSaved);

        try {
            if (saving)
                document.save(dir.filePath(target), Document::SaveAs::DocumentsFile);
            else
                document.load(dir.filePath(target));
            QFAIL("no error");
        } catch (const AppError &) {
        }
        QVERIFY(stateOf(document, editor) == before);
        QCOMPARE(edits.count(), 0);
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(readFile(page), original);
    }

    // The scratch file is UTF-8 with its mark, and the reloaded text may no
    // longer have the line break that told the document's line ending.
    void reloadThroughKeepsTheEncodingAndTheLineEnding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DocumentCodec::Encoding>("encoding");
        QTest::addColumn<QString>("ending");

        QTest::newRow("utf-16le, CR LF") << QByteArray("\xFF\xFE"
                                                       "a\0\r\0\n\0b\0",
                                                       10)
                                         << DocumentCodec::Encoding::Utf16LE << u"\r\n"_qs;
        QTest::newRow("code page 932, CR")
            << QByteArray("a\rb") << DocumentCodec::Encoding::Cp932 << u"\r"_qs;
        QTest::newRow("utf-8, LF")
            << QByteArray("\xC3\xA9\nb") << DocumentCodec::Encoding::Utf8 << u"\n"_qs;
    }
    void reloadThroughKeepsTheEncodingAndTheLineEnding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DocumentCodec::Encoding, encoding);
        QFETCH(QString, ending);
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        QVERIFY(writeFile(page, bytes));
        RichTextBox editor;
        Document document(editor, nullptr);
        document.load(page);
        QCOMPARE(document.encoding(), encoding);
        // Without its line break, the text tells no line ending.
        const QString text = editor.Text();
        editor.setSelStart(int(text.indexOf(ending)));
        editor.setSelLength(int(ending.size()));
        editor.removeSelectedText();

        document.reloadThrough(dir.filePath(u"scratch.tmp"_qs));
        QVERIFY(document.isModified());
        QCOMPARE(document.path(), NativePath(page));
        QCOMPARE(document.encoding(), encoding);
        QCOMPARE(std::optional(document.lineEnding()), DocumentCodec::firstLineEnding(ending));
        editor.setSelStart(1);
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.Text(), text);
        document.save(page, Document::SaveAs::DocumentsFile);
        QCOMPARE(readFile(page), bytes);
    }

    // The stamp is always that of the document's own file: a copy written
    // elsewhere leaves it, one written onto that file takes it.
    void aCopyTakesTheStampOnlyOfTheDocumentsFile_data()
    {
        QTest::addColumn<QString>("copy");

        QTest::newRow("elsewhere") << u"copy.html"_qs;
        QTest::newRow("onto the document's file") << u"page.html"_qs;
    }
    void aCopyTakesTheStampOnlyOfTheDocumentsFile()
    {
        QFETCH(QString, copy);
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        QVERIFY(writeFile(page, "<p>a</p>"));
        RichTextBox editor;
        Document document(editor, nullptr);
        document.load(page);
        editor.insert(u"!"_qs);

        document.save(dir.filePath(copy), Document::SaveAs::Copy);
        QCOMPARE(document.path(), NativePath(page));
        QVERIFY(!document.isModified());
        QCOMPARE(readFile(dir.filePath(copy)), QByteArray("!<p>a</p>"));

        editor.insert(u"?"_qs);
        ModalAnswers none({});
        document.save(page, Document::SaveAs::DocumentsFile);
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(readFile(page), QByteArray("?!<p>a</p>"));
    }

    // A new page goes in the charset it declares; once written, the file's
    // encoding is the document's, whatever the page declares later.
    void aNewDocumentTakesItsEncodingAtItsFirstSave()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(u"page.html"_qs);
        RichTextBox editor;
        Document document(editor, nullptr);
        document.startNew();
        QCOMPARE(document.encoding(), DocumentCodec::Encoding::Cp932);
        editor.setText(u"<meta charset=\"utf-8\">あ"_qs);
        QCOMPARE(document.encoding(), DocumentCodec::Encoding::Utf8);

        document.save(page, Document::SaveAs::DocumentsFile);
        editor.setText(u"<meta charset=\"Shift_JIS\">あ"_qs);
        QCOMPARE(document.encoding(), DocumentCodec::Encoding::Utf8);
        document.save(page, Document::SaveAs::DocumentsFile);
        QCOMPARE(readFile(page), u"<meta charset=\"Shift_JIS\">あ"_qs.toUtf8());

        // Started new, it is again what the page declares.
        document.startNew();
        QCOMPARE(editor.Text(), QString());
        QCOMPARE(document.path(), NativePath());
        QCOMPARE(document.encoding(), DocumentCodec::Encoding::Cp932);
    }
};

QTEST_MAIN(TestDocument)
#include "tst_document.moc"
