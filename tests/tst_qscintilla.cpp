#include "ChangeNotices.h"
#include "RichTextBox.h"
#include "ScintillaCalls.h"
#include "TagSet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// What the editor relies on in QScintilla's own workings, which no interface
// promises: each check fails when an update of QScintilla changes it.
class TestQScintilla : public QObject
{
    Q_OBJECT

private:
    // Caret moves by key and by the editor's own positions, shown, so that
    // Scintilla's updates reach the view.
    static void moveTheCaret(QsciScintilla &editor)
    {
        editor.setText(u"<p>あいう</p>\nabc"_qs);
        editor.resize(300, 100);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        for (const Qt::Key key : { Qt::Key_End, Qt::Key_Left, Qt::Key_Down, Qt::Key_Home }) {
            QTest::keyClick(&editor, key);
            QCoreApplication::processEvents();
        }
        ScintillaCalls(editor).gotoPos(3);
        QCoreApplication::processEvents();
    }

private slots:
    // The editor cuts QsciScintilla's answer to each caret move, its slot
    // handleUpdateUI, by that slot's name: the slot must be there to cut
    // (else the editor reports it), and the answer, cursorPositionChanged,
    // must be what the cut silences. The plain widget shows the check can fail.
    void caretMovesAreNotCountedByQScintilla()
    {
        QsciScintilla plain;
        QSignalSpy plainMoves(&plain, &QsciScintilla::cursorPositionChanged);
        moveTheCaret(plain);
        QVERIFY(plainMoves.count() > 0);

        QTest::failOnWarning(QRegularExpression(u"handleUpdateUI"_qs));
        RichTextBox box;
        QSignalSpy moves(&box, &QsciScintilla::cursorPositionChanged);
        moveTheCaret(box);
        QCOMPARE(box.SelStart(), 3);
        QCOMPARE(moves.count(), 0);
    }

    // The editor inserts large text with Scintilla's notices masked and then
    // answers the insertion itself, as the notice would have asked: that is
    // right only while a masked insertion sends nothing, not even later,
    // and the notice of an insertion at the caret comes at once, with the
    // text already in place, carrying the caret's old position, the bytes
    // and their length, and no other kind of change.
    void insertionNoticeIsWhatTheEditorAnswersUnheardText()
    {
        QsciScintilla editor;
        editor.setUtf8(true);
        const ScintillaCalls sci(editor);
        struct Notice
        {
            int position;
            int type;
            QByteArray text;
            QByteArray inDocument;
        };
        int anyNotices = 0;
        QList<Notice> insertions;
        connect(&editor, &QsciScintillaBase::SCN_MODIFIED, &editor,
                [&](int position, int type, const char *text, int length) {
                    ++anyNotices;
                    if (type & QsciScintillaBase::SC_MOD_INSERTTEXT)
                        insertions.append(
                            { position, type, QByteArray(text, length),
                              QByteArray(sci.rangePointer(position, length), length) });
                });

        const long events = sci.modEventMask();
        sci.setModEventMask(0);
        sci.addText("<p>");
        sci.setModEventMask(events);
        QCoreApplication::processEvents();
        QCOMPARE(anyNotices, 0);
        QCOMPARE(sci.length(), 3L);

        sci.gotoPos(1);
        sci.addText("x\xE3\x81\x82");
        QCOMPARE(insertions.size(), 1);
        const Notice notice = insertions.first();
        QCOMPARE(notice.position, 1);
        QCOMPARE(notice.text, QByteArray("x\xE3\x81\x82"));
        QCOMPARE(notice.inDocument, notice.text);
        constexpr int kKinds = QsciScintillaBase::SC_MOD_INSERTTEXT
            | QsciScintillaBase::SC_MOD_DELETETEXT | QsciScintillaBase::SC_MOD_BEFOREDELETE
            | QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO;
        QCOMPARE(notice.type & kKinds, int(QsciScintillaBase::SC_MOD_INSERTTEXT));
    }

    // While no screen reader listens, the notices of done insertions and
    // deletions stay unsent (QScintilla would count the characters before
    // each from the text's start) and each change is answered from the notice
    // of its beginning: right only while every edit, undo and redo among them,
    // sends one, with the place, the length and the kind of its done notice,
    // and while the mask keeps every done notice back.
    void changesAnsweredFromTheirBeginningsAreTheDoneNotices()
    {
        const auto changes = [](bool heard, int &doneNotices) {
            QsciScintilla editor;
            editor.setUtf8(true);
            const ScintillaCalls sci(editor);
            QStringList answered;
            const auto answer = [&](int position, int type, const char *text, int length) {
                constexpr int kKinds = QsciScintillaBase::SC_MOD_INSERTTEXT
                    | QsciScintillaBase::SC_MOD_DELETETEXT | QsciScintillaBase::SC_PERFORMED_USER
                    | QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO;
                const bool inserted = type & QsciScintillaBase::SC_MOD_INSERTTEXT;
                answered.append(u"%1 at %2: %3 %4"_qs.arg(type & kKinds)
                                    .arg(position)
                                    .arg(length)
                                    .arg(inserted ? QString::fromUtf8(text, length) : QString()));
            };
            ChangeNotices notices(editor, answer);
            notices.setDoneChangesHeard(heard);
            doneNotices = 0;
            connect(&editor, &QsciScintillaBase::SCN_MODIFIED, &editor,
                    [&](int position, int type, const char *text, int length) {
                        notices.notice(position, type, length);
                        if (type
                            & (QsciScintillaBase::SC_MOD_INSERTTEXT
                               | QsciScintillaBase::SC_MOD_DELETETEXT)) {
                            ++doneNotices;
                            answer(position, type, text, length);
                        }
                    });
            const auto then = [&](const std::function<void()> &edit) {
                edit();
                notices.complete();
            };
            then([&] { editor.setText(u"<p>日本語</p>\n"_qs); });
            then([&] { sci.gotoPos(3); });
            then([&] { QTest::keyClick(&editor, 'x'); });
            then([&] { QTest::keyClick(&editor, Qt::Key_Return); });
            then([&] { QTest::keyClick(&editor, Qt::Key_Backspace); });
            then([&] { QTest::keyClick(&editor, Qt::Key_Delete); });
            then([&] {
                sci.beginUndoAction();
                sci.replaceRange(0, 3, "<b>");
                sci.replaceRange(8, 9, "");
                sci.endUndoAction();
            });
            then([&] { editor.undo(); });
            then([&] { editor.redo(); });
            return answered;
        };
        int doneWhenHeard = 0;
        int doneWhenQuiet = 0;
        const QStringList heard = changes(true, doneWhenHeard);
        QCOMPARE(changes(false, doneWhenQuiet), heard);
        QCOMPARE(doneWhenQuiet, 0);
        QCOMPARE(doneWhenHeard, heard.size());
    }

    // Through the editor, while none listens: typing, deleting, undo and redo
    // send QScintilla no notice of a done change, and yet every change is
    // answered, each with one Change, and undone text takes the rule again.
    void editsReachNoDoneNoticeWhileNoScreenReaderListens()
    {
        RichTextBox box;
        box.setTagRule(std::make_shared<const TagSet>(u"<>"_qs));
        box.setText(u"ab"_qs);
        box.setSelStart(1);
        QSignalSpy notices(&box, &QsciScintillaBase::SCN_MODIFIED);
        QSignalSpy changes(&box, &RichTextBox::Change);

        QTest::keyClick(&box, '<');
        QTest::keyClick(&box, Qt::Key_Delete);
        QTest::keyClick(&box, Qt::Key_Backspace);
        // Both deletions come back in one step.
        box.undo();

        QCOMPARE(box.Text(), u"a<b"_qs);
        QCOMPARE(changes.count(), 5);
        for (const QList<QVariant> &notice : std::as_const(notices))
            QVERIFY(
                !(notice.at(1).toInt()
                  & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)));
        QCOMPARE(ScintillaCalls(box).styleAt(1), 1);
    }

    // A replace all is silenced, on its undo and redo, from the first of its
    // two steps of the program's own that Scintilla reaches to the other: right
    // only while both come as SC_MOD_CONTAINER notices, with their tokens,
    // the last step first on undo and the first first on redo, with the
    // edits between them, and while a mask of SC_MOD_CONTAINER hears them.
    void undoStepsOfTheProgramComeAroundTheEdits()
    {
        QsciScintilla editor;
        editor.setUtf8(true);
        const ScintillaCalls sci(editor);
        editor.setText(u"a b c"_qs);
        sci.emptyUndoBuffer();
        QStringList heard;
        connect(&editor, &QsciScintillaBase::SCN_MODIFIED, &editor,
                [&](int, int type, const char *, int, int, int, int, int, int token) {
                    const char *done = type & QsciScintillaBase::SC_PERFORMED_UNDO ? "undo"
                        : type & QsciScintillaBase::SC_PERFORMED_REDO              ? "redo"
                                                                                   : "do";
                    if (type & QsciScintillaBase::SC_MOD_CONTAINER) {
                        heard.append(u"%1 %2 %3"_qs.arg(done).arg(token).arg(editor.text()));
                        sci.setModEventMask(heard.size() % 2
                                                ? long(QsciScintillaBase::SC_MOD_CONTAINER)
                                                : long(QsciScintillaBase::SC_MODEVENTMASKALL));
                    } else if (type
                               & (QsciScintillaBase::SC_MOD_INSERTTEXT
                                  | QsciScintillaBase::SC_MOD_DELETETEXT)) {
                        heard.append(u"%1 edit"_qs.arg(done));
                    }
                });
        sci.beginUndoAction();
        sci.addUndoAction(6);
        sci.replaceRange(4, 5, "x");
        sci.replaceRange(0, 1, "y");
        sci.addUndoAction(7);
        sci.endUndoAction();
        QCOMPARE(heard,
                 QStringList({ u"do edit"_qs, u"do edit"_qs, u"do edit"_qs, u"do edit"_qs }));
        heard.clear();

        editor.undo();
        QCOMPARE(editor.text(), u"a b c"_qs);
        QCOMPARE(heard, QStringList({ u"undo 7 y b x"_qs, u"undo 6 a b c"_qs }));
        QVERIFY(!editor.isUndoAvailable());
        heard.clear();
        editor.redo();
        QCOMPARE(editor.text(), u"y b x"_qs);
        QCOMPARE(heard, QStringList({ u"redo 6 a b c"_qs, u"redo 7 y b x"_qs }));
        QVERIFY(!editor.isRedoAvailable());
    }

    // Through the editor: a paste goes in unheard by QScintilla, and the
    // editor answers it once, as its own notice: one Change, the rule's styles.
    void pasteIsAnsweredOnceWithoutQScintillasNotice()
    {
        RichTextBox box;
        box.setStyleColors(0x000000, 0xFF0000);
        box.setTagRule(std::make_shared<const TagSet>(u"<>"_qs));
        box.setText(u"ab"_qs);
        box.setSelStart(1);
        QGuiApplication::clipboard()->setText(u"<p>"_qs);
        QSignalSpy notices(&box, &QsciScintillaBase::SCN_MODIFIED);
        QSignalSpy changes(&box, &RichTextBox::Change);

        box.paste();
        QCoreApplication::processEvents();

        QCOMPARE(box.Text(), u"a<p>b"_qs);
        for (const QList<QVariant> &notice : std::as_const(notices))
            QVERIFY(!(notice.at(1).toInt() & QsciScintillaBase::SC_MOD_INSERTTEXT));
        QCOMPARE(changes.count(), 1);
        const ScintillaCalls sci(box);
        const QList<int> styles = { sci.styleAt(1), sci.styleAt(2), sci.styleAt(3) };
        QCOMPARE(styles, QList<int>({ 1, 0, 1 }));
    }
};

QTEST_MAIN(TestQScintilla)
#include "tst_qscintilla.moc"
