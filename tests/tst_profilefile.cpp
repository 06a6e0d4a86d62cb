/*
 * Pins down, byte for byte, how ProfileFile reads, changes and refuses to change INI settings kept
 * in code page 932. A typical test puts raw bytes at one path in a temporary folder, calls read(),
 * write() or store(), and compares the returned string or the file's new bytes. The folder is
 * shared by the whole run, so init() clears that path before each test and data row. On failure
 * write() returns false where store() throws an AppError, and several tests try both on the same
 * path to see that they agree.
 */
#include "AppError.h"
#include "Cp932.h"
#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Differs from the stored values in the tables, so getting it back can only mean that no value was
// found.
const QString kDefault = u"<default>"_qs;

// An unopenable file gives an empty array, the same as an empty file. Callers compare with
// non-empty bytes, so a failed open still shows as a mismatch.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when the helper returns, so ProfileFile sees all
// of the bytes. A failing check in here returns from this helper only, and the calling test goes
// on.
void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Why storing value under [S] k fails; none when it is stored.
std::optional<AppError> storeFailure(const QString &path, QStringView value)
{
    try {
        ProfileFile::store(path, u"S", u"k", value);
    } catch (const AppError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// QTest runs the private slots as tests and feeds the rows of a slot named with _data to the slot
// of the same name without it.
class TestProfileFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString iniPath() const { return m_dir.filePath(u"zelk.ini"_qs); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Unchecked, because often there is nothing to remove. This takes away a file or a link
        // but not a folder, so a test that makes a folder here has to clean up itself.
        QFile::remove(iniPath());
    }

    void readFollowsTheProfileRules_data()
    {
        // A row is a whole file, the section and key to look up, and the answer. An expected
        // kDefault means that no value was found, while an empty string means that the key was
        // found with an empty value.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray s = "[S]\r\n";
        QTest::newRow("plain") << s + "k=v\r\n" << u"S"_qs << u"k"_qs << u"v"_qs;
        // Only the outer pair of quotes goes; the value "a"b" keeps the quote in its middle.
        QTest::newRow("inner quote kept") << s + "k=\"a\"b\"" << u"S"_qs << u"k"_qs << u"a\"b"_qs;
        QTest::newRow("single quotes") << s + "k='a b'" << u"S"_qs << u"k"_qs << u"a b"_qs;
        // Quotes are removed only when the same quote character stands at both ends. This row and
        // the next two leave the value untouched.
        QTest::newRow("open quote only") << s + "k=\"abc" << u"S"_qs << u"k"_qs << u"\"abc"_qs;
        QTest::newRow("close quote only") << s + "k=abc\"" << u"S"_qs << u"k"_qs << u"abc\""_qs;
        QTest::newRow("mixed quotes") << s + "k=\"abc'" << u"S"_qs << u"k"_qs << u"\"abc'"_qs;
        QTest::newRow("empty quotes") << s + "k=\"\"" << u"S"_qs << u"k"_qs << QString();
        // A single quote is both the first and the last character, so comparing the two ends is
        // not enough: a pair needs at least two characters.
        QTest::newRow("one quote") << s + "k=\"" << u"S"_qs << u"k"_qs << u"\""_qs;
        // Fixes the order of steps: trim spaces and tabs, then remove the quotes, then trim no
        // more. The spaces inside the quotes survive.
        QTest::newRow("quotes inside spaces")
            << s + "k= \t\" a \"\t " << u"S"_qs << u"k"_qs << u" a "_qs;
        QTest::newRow("spaces and tabs trimmed") << s + " \t k \t = \t v v \t \r\n"
                                                 << u"S"_qs << u"k"_qs << u"v v"_qs;
        // 81 40 is the full-width space U+3000. Only the ASCII space and tab are trimmed.
        QTest::newRow("full-width space kept")
            << s + "k=\x81\x40v\x81\x40" << u"S"_qs << u"k"_qs << u"\u3000v\u3000"_qs;
        QTest::newRow("ascii case folded")
            << QByteArray("[textCOLOR]\r\nTXT=1") << u"TextColor"_qs << u"txt"_qs << u"1"_qs;
        // Case folding stops at ASCII: the full-width capitals in the file do not match the small
        // letters asked for.
        QTest::newRow("full-width section not folded")
            << Cp932::encode(u"[ＡＢ]\r\nk=1") << u"ａｂ"_qs << u"k"_qs << kDefault;
        QTest::newRow("full-width key not folded")
            << Cp932::encode(u"[S]\r\nＫ=1") << u"S"_qs << u"ｋ"_qs << kDefault;
        QTest::newRow("full-width matches itself")
            << Cp932::encode(u"[ＡＢ]\r\nＫ=1") << u"ＡＢ"_qs << u"Ｋ"_qs << u"1"_qs;
        // ア is 83 41 and ヂ is 83 61: folding trail bytes as letters would match them.
        QTest::newRow("trail byte is no letter")
            << Cp932::encode(u"[S]\r\nア=1") << u"S"_qs << u"ヂ"_qs << kDefault;
        // Blanks before the bracket and around the name are dropped, and text after the closing
        // bracket is ignored.
        QTest::newRow("section name trimmed")
            << QByteArray(" \t[ \tS\t ]  tail\r\nk=v") << u"S"_qs << u"k"_qs << u"v"_qs;
        // The last bracket on the line closes the name, so a name may itself contain one.
        QTest::newRow("name runs to last bracket")
            << QByteArray("[S]x]\r\nk=v") << u"S]x"_qs << u"k"_qs << u"v"_qs;
        // A second section of the same name is never searched, not even for a key that the first
        // one lacks.
        QTest::newRow("first section only")
            << s + "k=1\r\n[T]\r\n[S]\r\nk=2\r\nj=3" << u"S"_qs << u"j"_qs << kDefault;
        QTest::newRow("first key wins") << s + "k=1\r\nK=2" << u"S"_qs << u"k"_qs << u"1"_qs;
        // A line without an equals sign still counts as the key and ends the search, so k=2 is not
        // reached. It has no value, hence the default; the next row has the sign and so gives an
        // empty value.
        QTest::newRow("bare key wins, gives default")
            << s + "k\r\nk=2" << u"S"_qs << u"k"_qs << kDefault;
        QTest::newRow("empty value wins, gives empty")
            << s + "k=\r\nk=2" << u"S"_qs << u"k"_qs << QString();
        QTest::newRow("semicolon line is not the key")
            << s + ";k=x\r\nk=y" << u"S"_qs << u"k"_qs << u"y"_qs;
        // Such a line is not skipped as a comment when reading: its key is ";k", semicolon
        // included, which is why it does not answer for k in the row above.
        QTest::newRow("semicolon line is its own key")
            << s + ";k=x\r\nk=y" << u"S"_qs << u";k"_qs << u"x"_qs;
        QTest::newRow("hash line is not the key")
            << s + "# k=x\r\nk=y" << u"S"_qs << u"k"_qs << u"y"_qs;
        QTest::newRow("semicolon in value kept")
            << s + "k=a ;b" << u"S"_qs << u"k"_qs << u"a ;b"_qs;
        // Without a closing bracket the line opens no section, so k still belongs to S.
        QTest::newRow("bracket line without close stays in section")
            << s + "[T\r\nk=v" << u"S"_qs << u"k"_qs << u"v"_qs;
        QTest::newRow("key before any section")
            << QByteArray("k=v\r\n[S]\r\n") << u"S"_qs << u"k"_qs << kDefault;
        // j stands before k so that k is found only if the lone CR really ends a line.
        QTest::newRow("lone CR endings")
            << QByteArray("[S]\rj=1\rk=v\r") << u"S"_qs << u"k"_qs << u"v"_qs;
        QTest::newRow("LF endings")
            << QByteArray("[S]\nj=1\nk=v\n") << u"S"_qs << u"k"_qs << u"v"_qs;
        QTest::newRow("mixed endings")
            << QByteArray("[T]\r\n[S]\rj=1\n\r\nk=v") << u"S"_qs << u"k"_qs << u"v"_qs;
        // 表 is 95 5C and ソ is 83 5C. The trail byte equals an ASCII backslash and must stay part
        // of its character.
        QTest::newRow("double-byte names and value")
            << Cp932::encode(u"[表示]\r\nソ=表ソ\r\n") << u"表示"_qs << u"ソ"_qs << u"表ソ"_qs;
        QTest::newRow("quoted double-byte value")
            << Cp932::encode(u"[S]\r\nk=\"ソ\"") << u"S"_qs << u"k"_qs << u"ソ"_qs;
        // ‐ is 81 5D: its trail byte is no "]", so the line opens no section.
        QTest::newRow("trail byte is no close bracket")
            << Cp932::encode(u"[S]\r\n[x‐\r\nk=v") << u"S"_qs << u"k"_qs << u"v"_qs;
        // Bytes that stand for no character, before the section and after the key, must not keep k
        // from being found.
        QTest::newRow("bytes code page 932 lacks elsewhere")
            << QByteArray("\xFF\xFD\x80\r\n[S]\r\nk=v\r\nz=\xA0\xFF") << u"S"_qs << u"k"_qs
            << u"v"_qs;
        QTest::newRow("missing section") << s + "k=v" << u"T"_qs << u"k"_qs << kDefault;
        QTest::newRow("empty file") << QByteArray() << u"S"_qs << u"k"_qs << kDefault;
    }
    void readFollowsTheProfileRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);

        putBytes(iniPath(), file);
        QCOMPARE(ProfileFile::read(iniPath(), section, key, kDefault), expected);
    }

    void valuesAreReadWhole()
    {
        // This is 180 characters but 240 bytes in code page 932, and neither count may cut the
        // value short.
        const QString longValue = QString(60, u'表') + QString(120, u'x');
        putBytes(iniPath(), "[S]\r\nk=" + Cp932::encode(longValue) + "\r\n");
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k"), longValue);
    }

    void writeChangesOnlyItsLine_data()
    {
        // Both columns hold complete files, so a stray change anywhere outside the intended line
        // fails the row.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // The line found by folded case keeps its own spelling KEY but loses its indent and the
        // blanks around the equals sign. The key of the same name under [T] stays as it was.
        QTest::newRow("rewrite in place, key spelling kept")
            << QByteArray("; head\r\n\r\n[s]\r\n  KEY \t= old \r\nx=1\r\n[T]\r\nkey=t\r\n")
            << u"S"_qs << u"key"_qs << u"new"_qs
            << QByteArray("; head\r\n\r\n[s]\r\nKEY=new\r\nx=1\r\n[T]\r\nkey=t\r\n");
        QTest::newRow("rewritten line keeps its ending")
            << QByteArray("[S]\nk=1\r\nj=2\rm=3") << u"S"_qs << u"j"_qs << u"9"_qs
            << QByteArray("[S]\nk=1\r\nj=9\rm=3");
        QTest::newRow("last line without ending stays without")
            << QByteArray("[S]\r\nk=1") << u"S"_qs << u"k"_qs << u"2"_qs
            << QByteArray("[S]\r\nk=2");
        // The value goes to the bare key, not to k=2 below it, because reading stops at the first
        // match and would never see a change further down.
        QTest::newRow("bare key gets its value")
            << QByteArray("[S]\r\nk\r\nk=2\r\n") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\r\nk=v\r\nk=2\r\n");
        // The insertion point follows the last key line, not the section's last line, so the blank
        // line and the comment stay directly above [T].
        QTest::newRow("new key after last key, before trailing blank and comment")
            << QByteArray("[S]\r\na=1\r\n\r\n; about T\r\n[T]\r\nb=2\r\n") << u"S"_qs << u"k"_qs
            << u"v"_qs << QByteArray("[S]\r\na=1\r\nk=v\r\n\r\n; about T\r\n[T]\r\nb=2\r\n");
        QTest::newRow("new key goes in the first section of the name")
            << QByteArray("[S]\r\na=1\r\n[S]\r\nk=old\r\n") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\r\na=1\r\nk=v\r\n[S]\r\nk=old\r\n");
        QTest::newRow("new key in empty section")
            << QByteArray("[S]\r\n\r\n[T]\r\n") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\r\nk=v\r\n\r\n[T]\r\n");
        // The old last line first receives a CRLF; otherwise the new key would be glued onto a=1.
        QTest::newRow("new key after last line without ending")
            << QByteArray("[S]\r\na=1") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\r\na=1\r\nk=v\r\n");
        // A key added to an existing section takes LF here, whereas the rows below show a new
        // section written with CRLF even after LF lines.
        QTest::newRow("new key in LF-only file")
            << QByteArray("[S]\na=1\n[T]\n") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\na=1\nk=v\n[T]\n");
        // The byte 5D here is the second half of a character, so the line is an ordinary one in S
        // and the new key goes after it.
        QTest::newRow("new key after bracket line without close")
            << QByteArray("[S]\r\n[x\x81\x5D\r\n") << u"S"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\r\n[x\x81\x5D\r\nk=v\r\n");
        QTest::newRow("new section after last line without ending")
            << QByteArray("[S]\na=1") << u"T"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\na=1\r\n[T]\r\nk=v\r\n");
        QTest::newRow("new section after LF-only file")
            << QByteArray("[S]\na=1\n\n") << u"T"_qs << u"k"_qs << u"v"_qs
            << QByteArray("[S]\na=1\n\n[T]\r\nk=v\r\n");
        QTest::newRow("new section in empty file")
            << QByteArray() << u"T"_qs << u"k"_qs << u"v"_qs << QByteArray("[T]\r\nk=v\r\n");
        // Decoding and re-encoding the whole file could lose these bytes; lines that are not the
        // target must pass through as they are.
        QTest::newRow("bytes code page 932 lacks are kept")
            << QByteArray("\xFF\xFD\r\n[S]\r\nk=old\r\nz=\x80\xA0\xFF\r\n") << u"S"_qs << u"k"_qs
            << u"v"_qs << QByteArray("\xFF\xFD\r\n[S]\r\nk=v\r\nz=\x80\xA0\xFF\r\n");
        QTest::newRow("double-byte value")
            << QByteArray("[S]\r\nk=old\r\n") << u"S"_qs << u"k"_qs << u"表ソ ー"_qs
            << QByteArray("[S]\r\nk=\x95\x5C\x83\x5C \x81\x5B\r\n");
        // No quotes are added and nothing is trimmed. Since read() trims, this value would come
        // back as "a ; b"; outer blanks survive only if the caller supplies the quotes.
        QTest::newRow("value stored as given")
            << QByteArray("[S]\r\nk=old\r\n") << u"S"_qs << u"k"_qs << u"  a ; b  "_qs
            << QByteArray("[S]\r\nk=  a ; b  \r\n");
    }
    void writeChangesOnlyItsLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);

        putBytes(iniPath(), before);
        QVERIFY(ProfileFile::write(iniPath(), section, key, value));
        QCOMPARE(bytesOf(iniPath()), after);
    }

    void writtenValueReadsBack_data()
    {
        // The values avoid what read() strips, namely outer spaces, tabs and a matching pair of
        // quotes. The first holds an equals sign, so only the first such sign on a line may end
        // the key.
        QTest::addColumn<QString>("value");

        QTest::newRow("tag characters") << u"<>/=\"!&;#[]"_qs;
        QTest::newRow("double-byte") << u"表ソ‐ーア　"_qs;
        QTest::newRow("windows path") << u"C:\\表\\ソ\\a.html"_qs;
    }
    void writtenValueReadsBack()
    {
        QFETCH(QString, value);

        putBytes(iniPath(), "[S]\r\nk=old\r\n");
        QVERIFY(ProfileFile::write(iniPath(), u"S", u"k", value));
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k"), value);
    }

    void missingFileReadsEmptyAndIsCreatedByFirstWrite()
    {
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k", kDefault), kDefault);
        // Reading must not create the file as a side effect.
        QVERIFY(!QFile::exists(iniPath()));

        QVERIFY(ProfileFile::write(iniPath(), u"S", u"k", u"v"));
        QCOMPARE(bytesOf(iniPath()), QByteArray("[S]\r\nk=v\r\n"));
    }

    void writeIntoMissingFolderFails()
    {
        // A missing file is created, but a missing folder is not.
        const QString path = m_dir.filePath(u"missing/zelk.ini"_qs);
        QVERIFY(!ProfileFile::write(path, u"S", u"k", u"v"));
        const std::optional<AppError> failure = storeFailure(path, u"v");
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(AppError::PathNotFound));
        QCOMPARE(failure->description(), u"パスが見つかりません。 (%1)"_qs.arg(path));
        QVERIFY(!QFile::exists(path));
    }

    // Far larger than a settings file can be: read as missing, never written.
    void oversizedFileReadsAsMissingAndIsLeftAlone()
    {
        QByteArray big("[S]\r\nk=v\r\n");
        // The ten bytes already there push the file ten bytes over the limit.
        big += QByteArray(ProfileFile::kMaxSize, ';');
        putBytes(iniPath(), big);
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k", kDefault), kDefault);
        QVERIFY(!ProfileFile::write(iniPath(), u"S", u"k", u"new"));
        const std::optional<AppError> failure = storeFailure(iniPath(), u"new");
        QVERIFY(failure && failure->description().endsWith(u" (%1)"_qs.arg(iniPath())));
        QCOMPARE(bytesOf(iniPath()), big);

        // Exactly kMaxSize bytes is still accepted, so the limit is inclusive.
        big.truncate(ProfileFile::kMaxSize);
        putBytes(iniPath(), big);
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k", kDefault), u"v"_qs);
    }

    void aLinkToTheFileIsReadAndWrittenThrough()
    {
        const QString target = m_dir.filePath(u"real.ini"_qs);
        putBytes(target, "[S]\r\nk=v\r\n");
        QFile::remove(iniPath());
        QVERIFY(QFile::link(target, iniPath()));
        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k", kDefault), u"v"_qs);
        QVERIFY(ProfileFile::write(iniPath(), u"S", u"k", u"w"));
        // Writing a new file and renaming it over the path would replace the link with a plain
        // file and leave the target stale.
        QVERIFY(QFileInfo(iniPath()).isSymLink());
        QCOMPARE(bytesOf(target), QByteArray("[S]\r\nk=w\r\n"));
        QFile::remove(iniPath());
        // init() clears only the usual path, so the target has to be removed here.
        QFile::remove(target);
    }

    void aPathThatIsNoFileIsNeitherReadNorWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");

        QTest::newRow("folder") << u"folder"_qs << int(AppError::PathFileAccess);
        QTest::newRow("dangling link") << u"dangling"_qs << int(AppError::FileNotFound);
        QTest::newRow("looping link") << u"loop"_qs << int(AppError::PathFileAccess);
    }
    void aPathThatIsNoFileIsNeitherReadNorWritten()
    {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFile::remove(iniPath());
        const QString gone = m_dir.filePath(u"gone.ini"_qs);
        // The "loop" link points at itself, and the "dangling" one at a name that does not exist.
        if (kind == u"folder")
            QVERIFY(QDir(m_dir.path()).mkdir(u"zelk.ini"_qs));
        else
            QVERIFY(QFile::link(kind == u"loop" ? iniPath() : gone, iniPath()));
        // Runs even when a check returns early. A leftover folder would defeat init() and break
        // later tests; one of the calls handles the folder and the other the link.
        const auto cleanup = qScopeGuard([&] {
            QDir(iniPath()).removeRecursively();
            QFile::remove(iniPath());
        });

        QCOMPARE(ProfileFile::read(iniPath(), u"S", u"k", kDefault), kDefault);
        QVERIFY(!ProfileFile::write(iniPath(), u"S", u"k", u"v"));
        const std::optional<AppError> failure = storeFailure(iniPath(), u"v");
        QVERIFY(failure);
        QCOMPARE(failure->number(), number);
        // Nothing was made where the link leads, and the link stays.
        QVERIFY(!QFile::exists(gone));
        // Asks about the link itself, because exists() follows links and would be false for both
        // broken ones.
        QCOMPARE(QFileInfo(iniPath()).isSymLink(), kind != u"folder");
    }

    void valueThatCannotBeStoredIsRefused_data()
    {
        QTest::addColumn<QString>("value");

        // The first two values hold a character that code page 932 lacks. The other two would
        // change the file's structure: "a\nb=c" would add a key b, and "a\r[T]" would open a
        // section T.
        QTest::newRow("emoji") << u"a😀"_qs;
        QTest::newRow("e acute") << u"café"_qs;
        QTest::newRow("line feed") << u"a\nb=c"_qs;
        QTest::newRow("carriage return") << u"a\r[T]"_qs;
    }
    void valueThatCannotBeStoredIsRefused()
    {
        QFETCH(QString, value);

        const QByteArray before("[S]\r\nk=old\r\n");
        putBytes(iniPath(), before);
        QVERIFY(!ProfileFile::write(iniPath(), u"S", u"k", value));
        // The refusal must come before the file is touched, so the old value is still there.
        QCOMPARE(bytesOf(iniPath()), before);
    }

    // store() says why, in the words the user reads; write() only refuses.
    void storeSaysWhyAValueIsNotStored_data()
    {
        // An empty kind leaves the path as an ordinary missing file. A number of 0 means that
        // neither number nor reason is checked. 75 is AppError::PathFileAccess, which the folder
        // row of the earlier test expects too.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("reason");

        QTest::newRow("a folder at the path")
            << u"folder"_qs << u"v"_qs << 75 << u"ファイルではなくフォルダーです。"_qs;
        QTest::newRow("over 1 MiB")
            << u"huge"_qs << u"v"_qs << 75 << u"設定ファイルとしては大きすぎます (1 MiB 超)。"_qs;
        // The emoji takes two UTF-16 units, and the message must quote it whole and without its
        // neighbours a and b.
        QTest::newRow("an emoji")
            << QString() << u"a😀b"_qs << 5
            << u"文字「😀」は設定ファイルの文字コード (Shift_JIS) で書き込めません。"_qs;
        QTest::newRow("a line feed")
            << QString() << u"a\nb"_qs << 5 << u"改行を含む値は書き込めません。"_qs;
        // The reason is the failing call's; the path is named either way.
        QTest::newRow("a missing folder") << u"missing folder"_qs << u"v"_qs << 0 << QString();
    }
    void storeSaysWhyAValueIsNotStored()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(int, number);
        QFETCH(QString, reason);
        QFile::remove(iniPath());
        QString path = iniPath();
        // "huge" is one byte over the limit, the smallest size refused. "missing folder" only
        // changes the path and creates nothing, so cleaning up the usual path is enough.
        if (kind == u"folder")
            QVERIFY(QDir(m_dir.path()).mkdir(u"zelk.ini"_qs));
        else if (kind == u"huge")
            putBytes(path, QByteArray(ProfileFile::kMaxSize + 1, ';'));
        else if (kind == u"missing folder")
            path = m_dir.filePath(u"missing/zelk.ini"_qs);
        const auto cleanup = qScopeGuard([&] {
            QDir(iniPath()).removeRecursively();
            QFile::remove(iniPath());
        });

        try {
            ProfileFile::store(path, u"S", u"k", value);
            // Reached only if store() did not throw. It returns from the test, and the guard above
            // still cleans up.
            QFAIL("the value was stored");
        } catch (const AppError &error) {
            if (number != 0) {
                QCOMPARE(error.number(), number);
                // Only the start is compared, because the message may go on after the reason, as
                // with the path checked below.
                QVERIFY2(error.description().startsWith(reason), qPrintable(error.description()));
            }
            // Failures caused by the path must name it, in the platform's own separators. Rows
            // refused for their value skip this check.
            if (!kind.isEmpty())
                QVERIFY2(error.description().contains(QDir::toNativeSeparators(path)),
                         qPrintable(error.description()));
        }
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
