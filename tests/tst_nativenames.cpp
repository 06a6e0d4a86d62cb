#include "AppDir.h"
#include "ApplicationSetup.h"
#include "Browser.h"
#include "Cp932.h"
#include "Form1.h"
#include "NativePath.h"
#include "RichTextBox.h"
#include "WindowSteps.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WindowSteps;

namespace {

// "ページ.html" in code page 932, as an archive made on Windows names it.
const QByteArray kName("\x83y\x81[\x83W.html");
const QString kShownName = u"\uFFFDy\uFFFD[\uFFFDW.html"_qs;
const QByteArray kSettings("[RtxtCaption]\r\nFontName=IPAGothic\r\nFontSize=10.5\r\n"
                           "[TextColor]\r\ntxt=128\r\nTag=16711680\r\nTags=<>/=\r\n");

// Qt cannot make or read such a file: the system's own calls do.
bool writeByBytes(const QByteArray &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray readByBytes(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return "(cannot read)";
    return file.readAll();
}

// The names in a folder as their bytes.
QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    while (dirent *entry = dir ? ::readdir(dir) : nullptr) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    if (dir)
        ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const QByteArray &path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestNativeNames : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ApplicationSetup::beforeApplication(); }

private:
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_documents;
    QByteArray m_folder;
    QByteArray m_page;

private slots:
    void initTestCase() { ApplicationSetup::afterApplication(); }

    void init()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_documents = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_documents->isValid());
        QVERIFY(writeFile(m_programDir->filePath(u"zelk.ini"_qs), kSettings));
        QVERIFY(writeFile(m_programDir->filePath(u"index.html"_qs), "<p>start</p>"));
        AppDir::setOverride(m_programDir->path());
        m_folder = QFile::encodeName(m_documents->path());
        m_page = m_folder + '/' + kName;
        QVERIFY(writeByBytes(m_page, Cp932::encode(u"<p>日本</p>\r\n"_qs), 0640));
    }

    void cleanup() { AppDir::setOverride({}); }

    // Given on the command line, relative to the current folder, the file
    // opens by its bytes and shows them as U+FFFD; the preview shows it;
    // Ctrl+S writes it in place, by the same bytes, keeping its mode.
    void aNameThatIsNoUtf8OpensAndSavesByItsBytes()
    {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_documents->path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        auto form = start();
        QVERIFY(form);
        ModalAnswers none({});
        form->OpenAtStart(NativePath::fromNative(kName));
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(form->DocumentPath(), m_documents->path() + u'/' + kShownName);
        QCOMPARE(form->RichTextBox1->Text(), u"<p>日本</p>\r\n"_qs);
        QCOMPARE(form->RichTextChgFlg(), true);
        const QString address = NativePath::fromNative(m_page).url().toString(QUrl::FullyEncoded);
        QVERIFY(address.endsWith(u"/%83y%81%5B%83W.html"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->LocationURL(), address, kTimeout);

        form->RichTextBox1->setSelStart(3);
        form->RichTextBox1->insert(u"新しい"_qs);
        QTest::keyClick(form->RichTextBox1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(readByBytes(m_page), Cp932::encode(u"<p>新しい日本</p>\r\n"_qs));
        QCOMPARE(modeOf(m_page), mode_t(0640));
        QCOMPARE(namesIn(m_folder), QList<QByteArray> { kName });
        QCOMPARE(form->RichTextChgFlg(), true);

        // Saved again after another program changed it, it asks first.
        QVERIFY(writeByBytes(m_page, "<p>theirs</p>"));
        form->RichTextBox1->insert(u"!"_qs);
        QString question;
        ModalAnswers ask({ press(QMessageBox::No, &question) });
        form->Save();
        QVERIFY(waitFor(ask));
        QVERIFY2(question.contains(kShownName), qPrintable(question));
        QCOMPARE(readByBytes(m_page), QByteArray("<p>theirs</p>"));

        // Save as, taking the name the dialog offers: the file itself.
        ModalAnswers saveAs({ typeFileName(form->DocumentPath()), press(QMessageBox::Yes) });
        form->Toolbar1_ButtonClick(2);
        QVERIFY2(waitFor(saveAs), qPrintable(saveAs.seen.join(u',')));
        QCOMPARE(readByBytes(m_page), Cp932::encode(form->RichTextBox1->Text()));
        QCOMPARE(namesIn(m_folder), QList<QByteArray> { kName });
    }

    // The preview shows such a page, and the image beside it that it names
    // by the same bytes.
    void aPageOfSuchANameShowsInThePreview()
    {
        const QByteArray image = m_folder + "/\x89\xe6.svg";
        QVERIFY(writeByBytes(image,
                             "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                             "<rect width='4' height='4' fill='red'/></svg>"));
        const QByteArray page = m_folder + "/\x83y.html";
        QVERIFY(writeByBytes(page,
                             "<title>waiting</title><img src='%89%E6.svg' "
                             "onload=\"document.title='shown ' + this.naturalWidth\">"));
        auto form = start();
        QVERIFY(form);
        form->WebBrowser1->Navigate(NativePath::fromNative(page));
        QTRY_COMPARE_WITH_TIMEOUT(form->WebBrowser1->title(), u"shown 4"_qs, kTimeout);
    }

    // "Edit the displayed page" on such a file: the address's escapes carry
    // the bytes that open it.
    void theDisplayedPageOfSuchANameIsEdited()
    {
        auto form = start();
        QVERIFY(form);
        form->WebBrowser1->Navigate(NativePath::fromNative(m_page));
        QTRY_VERIFY_WITH_TIMEOUT(form->WebBrowser1->LocationURL().endsWith(u"%83W.html"_qs),
                                 kTimeout);
        ModalAnswers none({});
        form->Command4_Click();
        QCOMPARE(none.seen, QStringList());
        QCOMPARE(form->DocumentPath(), QDir::toNativeSeparators(QFile::decodeName(m_page)));
        QCOMPARE(form->RichTextBox1->Text(), u"<p>日本</p>\r\n"_qs);

        // Its folder gone, the save says so and leaves nothing behind.
        QVERIFY(::unlink(m_page.constData()) == 0);
        form->RichTextBox1->insert(u"!"_qs);
        QString errorText;
        ModalAnswers answers({ noteMessage(errorText) });
        QVERIFY(m_documents->remove());
        form->Save();
        QVERIFY(waitFor(answers));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  76"_qs) && errorText.contains(kShownName),
                 qPrintable(errorText));
        QVERIFY(!QFileInfo::exists(m_documents->path()));
        QCOMPARE(form->RichTextChgFlg(), false);
    }

    // The open dialog lists such a file by the name it shows, which names
    // no file: told as a name that cannot be read, not as a missing file.
    void theOpenDialogTellsANameItCannotRead()
    {
        auto form = start();
        QVERIFY(form);
        QString errorText;
        ModalAnswers answers(
            { typeFileName(m_documents->filePath(kShownName)), noteMessage(errorText) });
        form->Toolbar1_ButtonClick(1);
        QVERIFY2(waitFor(answers), qPrintable(answers.seen.join(u',')));
        QVERIFY2(errorText.startsWith(u"ｴﾗｰ番号  52"_qs)
                     && errorText.contains(u"ファイル名を読み取れません。"_qs)
                     && errorText.contains(kShownName),
                 qPrintable(errorText));
        QCOMPARE(form->DocumentPath(), QString());
    }
};

QTEST_MAIN(TestNativeNames)
#include "tst_nativenames.moc"
