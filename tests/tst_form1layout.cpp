/*
 * Checks EditorPlacement, which takes a window's outer size in twips and gives the editor's
 * rectangle. The corner stays at 2340, 420 while width and height follow the window and stop at
 * zero instead of going negative. The data function supplies rows that the test of the same name
 * reads back.
 */
#include "EditorLayout.h"

#include <QTest>

class TestEditorLayout : public QObject
{
    Q_OBJECT

private slots:
    void editorFillsTheRightHandSide_data()
    {
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<QRect>("placement");

        // The client area of 8850 x 5685 twips the window opens with, inside a
        // Windows frame of 60 twips left, right and bottom and 345 at the top.
        QTest::newRow("the size it opens with")
            << 8850 + 120 << 5685 + 405 << QRect(2340, 420, 6480, 4965);
        // The allowance is 2490 across and 1125 down: 8970 - 2490 = 6480 and 6090 - 1125 = 4965.
        QTest::newRow("width at the allowance") << 2490 << 6090 << QRect(2340, 420, 0, 4965);
        QTest::newRow("one twip wider") << 2491 << 6090 << QRect(2340, 420, 1, 4965);
        QTest::newRow("narrower than the allowance") << 1000 << 6090 << QRect(2340, 420, 0, 4965);
        QTest::newRow("height at the allowance") << 8970 << 1125 << QRect(2340, 420, 6480, 0);
        QTest::newRow("one twip higher") << 8970 << 1126 << QRect(2340, 420, 6480, 1);
        QTest::newRow("collapsed window") << 0 << 0 << QRect(2340, 420, 0, 0);
    }
    void editorFillsTheRightHandSide()
    {
        QFETCH(int, outerWidth);
        QFETCH(int, outerHeight);
        QFETCH(QRect, placement);

        QCOMPARE(EditorPlacement(outerWidth, outerHeight), placement);
    }
};

// No application object is needed, since nothing here uses widgets or events.
QTEST_APPLESS_MAIN(TestEditorLayout)
#include "tst_form1layout.moc"
