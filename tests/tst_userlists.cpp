#include "TestFiles.h"
#include "UserLists.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The lists of the user's own settings file: what add, clear and read keep,
// what a broken file gives, and two processes writing at once.
class UserListsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void addKeepsNewestFirstWithoutRepeatsUpToTheLimit_data();
    void addKeepsNewestFirstWithoutRepeatsUpToTheLimit();
    void clearEmptiesOnlyItsList();
    void keepsCharactersCodePage932Lacks();
    void valuesAndListsKeepEachOther();
    void unusableFileReadsEmptyAndIsNoError_data();
    void unusableFileReadsEmptyAndIsNoError();
    void twoProcessesLoseNoneOfEachOthersEntries();

private:
    QTemporaryDir m_config;
};

void UserListsTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QCOMPARE(QFileInfo(UserLists::filePath()).absolutePath(), m_config.filePath(u"zelk"_qs));
}

void UserListsTest::init()
{
    QVERIFY(QDir(m_config.filePath(u"zelk"_qs)).removeRecursively());
}

void UserListsTest::addKeepsNewestFirstWithoutRepeatsUpToTheLimit_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("newest first") << QStringList { u"a"_qs, u"b"_qs, u"c"_qs } << 10
                                  << QStringList { u"c"_qs, u"b"_qs, u"a"_qs };
    QTest::newRow("a repeat moves to the top") << QStringList { u"a"_qs, u"b"_qs, u"c"_qs, u"a"_qs }
                                               << 10 << QStringList { u"a"_qs, u"c"_qs, u"b"_qs };
    QTest::newRow("the oldest go past the limit")
        << QStringList { u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs } << 3
        << QStringList { u"5"_qs, u"4"_qs, u"3"_qs };
    QTest::newRow("a repeat at the limit drops nothing else")
        << QStringList { u"1"_qs, u"2"_qs, u"3"_qs, u"1"_qs } << 3
        << QStringList { u"1"_qs, u"3"_qs, u"2"_qs };
    QTest::newRow("names differing in case are two")
        << QStringList { u"A"_qs, u"a"_qs } << 10 << QStringList { u"a"_qs, u"A"_qs };
}

void UserListsTest::addKeepsNewestFirstWithoutRepeatsUpToTheLimit()
{
    QFETCH(QStringList, added);
    QFETCH(int, limit);
    QFETCH(QStringList, kept);
    for (const QString &value : added)
        UserLists::add(u"searchHistory"_qs, value, limit);
    QCOMPARE(UserLists::read(u"searchHistory"_qs), kept);
}

void UserListsTest::clearEmptiesOnlyItsList()
{
    UserLists::add(u"recentFiles"_qs, u"/a.html"_qs, 10);
    UserLists::add(u"searchHistory"_qs, u"<p>"_qs, 20);
    UserLists::add(u"replaceHistory"_qs, u"<div>"_qs, 20);
    UserLists::clear(u"recentFiles"_qs);
    QCOMPARE(UserLists::read(u"recentFiles"_qs), QStringList());
    QCOMPARE(UserLists::read(u"searchHistory"_qs), QStringList { u"<p>"_qs });
    QCOMPARE(UserLists::read(u"replaceHistory"_qs), QStringList { u"<div>"_qs });
}

// Hangul, an emoji (a surrogate pair), a Latin letter with a diaeresis and
// the NEC row's circled digit: only the last has a code page 932 code.
void UserListsTest::keepsCharactersCodePage932Lacks()
{
    const QString path = u"/home/user/한글/😀 Müller ①.html"_qs;
    UserLists::add(u"recentFiles"_qs, path, 10);
    QCOMPARE(UserLists::read(u"recentFiles"_qs), QStringList { path });
    QVERIFY(readFile(UserLists::filePath()).contains(path.toUtf8()));
}

// A window's place is kept in the same file: setting it leaves the lists as
// they were, and a list's change leaves it.
void UserListsTest::valuesAndListsKeepEachOther()
{
    UserLists::add(u"recentFiles"_qs, u"/a.html"_qs, 10);
    UserLists::setValue(u"livePreviewGeometry"_qs, u"AdnQywADAAA="_qs);
    UserLists::add(u"searchHistory"_qs, u"<p>"_qs, 10);
    UserLists::setValue(u"other"_qs, u"プレビュー"_qs);
    QCOMPARE(UserLists::value(u"livePreviewGeometry"_qs), u"AdnQywADAAA="_qs);
    QCOMPARE(UserLists::value(u"other"_qs), u"プレビュー"_qs);
    QCOMPARE(UserLists::read(u"recentFiles"_qs), QStringList { u"/a.html"_qs });
    QCOMPARE(UserLists::read(u"searchHistory"_qs), QStringList { u"<p>"_qs });
    // A name that holds a list has no value, and the other way round.
    QCOMPARE(UserLists::value(u"recentFiles"_qs), QString());
    QCOMPARE(UserLists::read(u"other"_qs), QStringList());
}

void UserListsTest::unusableFileReadsEmptyAndIsNoError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    // An add puts a whole file in place of every one but the folder.
    QTest::newRow("not JSON") << u"file"_qs << QByteArray("[Recent]\r\nFile1=a\r\n");
    QTest::newRow("cut short") << u"file"_qs << QByteArray(R"({"recentFiles": ["/a.ht)");
    QTest::newRow("no UTF-8") << u"file"_qs << QByteArray("{\"recentFiles\": [\"\x83\x65\"]}");
    QTest::newRow("a list that is no list")
        << u"file"_qs << QByteArray(R"({"recentFiles": "/a.html"})");
    QTest::newRow("an array at the top") << u"file"_qs << QByteArray(R"(["/a.html"])");
    QTest::newRow("empty") << u"file"_qs << QByteArray();
    QTest::newRow("a folder") << u"folder"_qs << QByteArray();
    QTest::newRow("a named pipe") << u"named pipe"_qs << QByteArray();
}

// Read at start-up: none of these may stop zelk or hold it up. An add
// afterwards replaces a broken file, or is dropped without a word.
void UserListsTest::unusableFileReadsEmptyAndIsNoError()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    const QString path = UserLists::filePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == u"file")
        QVERIFY(writeFile(path, bytes));
    else if (kind == u"folder")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(makeSpecialFile(kind, path));

    QCOMPARE(UserLists::read(u"recentFiles"_qs), QStringList());
    UserLists::add(u"recentFiles"_qs, u"/b.html"_qs, 10);
    const QStringList after = UserLists::read(u"recentFiles"_qs);
    QCOMPARE(after, kind == u"folder" ? QStringList() : QStringList { u"/b.html"_qs });
}

// Each writer adds its own 40 entries, as fast as it can, while the other
// does the same; every entry of both stays, each writer's newest first.
void UserListsTest::twoProcessesLoseNoneOfEachOthersEntries()
{
    constexpr int kEach = 40;
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(ZELK_USERLISTS_WRITER), { u"a"_qs, QString::number(kEach) });
    second.start(QStringLiteral(ZELK_USERLISTS_WRITER), { u"b"_qs, QString::number(kEach) });
    for (QProcess *writer : { &first, &second }) {
        QVERIFY(writer->waitForFinished(60000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    const QStringList kept = UserLists::read(u"recentFiles"_qs);
    QCOMPARE(kept.size(), 2 * kEach);
    for (const QString &prefix : { u"a"_qs, u"b"_qs }) {
        QStringList own;
        for (int i = kEach - 1; i >= 0; --i)
            own << prefix + QString::number(i);
        const QStringList found = kept.filter(QRegularExpression(u"^"_qs + prefix));
        QCOMPARE(found, own);
    }
    QVERIFY(!QFileInfo::exists(UserLists::filePath() + u".lock"_qs));
}

QTEST_GUILESS_MAIN(UserListsTest)
#include "tst_userlists.moc"
