#include "RecoveryOffer.h"

#include "AppError.h"
#include "Document.h"
#include "MessageBox.h"
#include "RecoveryFile.h"
#include "RecoveryKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTitle = QStringLiteral("zelk");

// The recovery files in the folder, newest first.
QFileInfoList recoveryFiles()
{
    try {
        return QDir(RecoveryFile::folder())
            .entryInfoList({ QLatin1Char('*') + RecoveryFile::suffix() }, QDir::Files, QDir::Time);
    } catch (const AppError &) {
        return {};
    }
}

// The lock of a file whose process no longer runs; none while one does.
std::unique_ptr<QLockFile> takeLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(RecoveryKeeper::lockPathOf(path));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

RecoveryOffer::RecoveryOffer(Document &document, RecoveryKeeper &keeper, QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_keeper(keeper)
    , m_window(window)
{
}

QString RecoveryOffer::question(const QString &document, const QString &kept, bool fileChanged)
{
    QString text = QStringLiteral(
                       "前回終了時に保存されていなかった内容があります。\n文書: %1\n記録日時: %2\n")
                       .arg(document, kept);
    if (fileChanged)
        text += QStringLiteral("ファイルは記録の後に変更されています。\n");
    return text + QStringLiteral("復元しますか?");
}

bool RecoveryOffer::offer(const std::function<void()> &recolor)
{
    dropDeadLocks();
    QStringList setAside;
    QString path;
    std::unique_ptr<QLockFile> lock;
    RecoveryFile::Contents contents;
    for (const QFileInfo &file : recoveryFiles()) {
        if (file.absoluteFilePath() == QFileInfo(m_keeper.filePath()).absoluteFilePath())
            continue;
        lock = takeLock(file.absoluteFilePath());
        if (!lock)
            continue;
        try {
            contents = RecoveryFile::read(file.absoluteFilePath());
            path = file.absoluteFilePath();
            break;
        } catch (const AppError &) {
            // Never deleted: the user may want to look at it.
            try {
                setAside << QDir::toNativeSeparators(
                    RecoveryFile::setAside(file.absoluteFilePath()));
            } catch (const AppError &) {
                setAside << QDir::toNativeSeparators(file.absoluteFilePath());
            }
            lock.reset();
        }
    }
    if (!setAside.isEmpty())
        MessageBox::show(
            m_window,
            QStringLiteral("復元用のファイルを読めませんでした。次の場所に移しました。\n")
                + setAside.join(QLatin1Char('\n')),
            MessageBox::OkOnly | MessageBox::Exclamation, kTitle);
    if (path.isEmpty())
        return false;

    const QString shown = contents.path.isEmpty()
        ? QStringLiteral("無題")
        : QDir::toNativeSeparators(contents.path.display());
    const bool fileChanged
        = !contents.path.isEmpty() && FileStamp::of(contents.path) != contents.stamp;
    const QString kept = contents.kept.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    switch (MessageBox::show(m_window, question(shown, kept, fileChanged),
                             MessageBox::YesNoClosable | MessageBox::Question, kTitle)) {
    case MessageBox::Yes:
        m_keeper.adopt(path, std::move(lock));
        m_document.restore(std::move(contents));
        recolor();
        break;
    case MessageBox::No:
        try {
            RecoveryFile::setAside(path);
        } catch (const AppError &error) {
            MessageBox::show(m_window, error.description(),
                             MessageBox::OkOnly | MessageBox::Exclamation, kTitle);
        }
        break;
    default:
        m_held = std::move(lock);
        break;
    }
    return true;
}

bool RecoveryOffer::othersWaiting() const
{
    for (const QFileInfo &file : recoveryFiles())
        if (takeLock(file.absoluteFilePath()))
            return true;
    return false;
}

void RecoveryOffer::dropDeadLocks()
{
    QDir folder(RecoveryFile::folderPath());
    const QString lockSuffix = RecoveryKeeper::lockPathOf(RecoveryFile::suffix());
    for (const QString &name : folder.entryList({ QLatin1Char('*') + lockSuffix }, QDir::Files)) {
        const QString path
            = folder.filePath(name.chopped(lockSuffix.size()) + RecoveryFile::suffix());
        // A process that ended with nothing unsaved leaves its lock alone behind.
        if (!QFile::exists(path))
            takeLock(path);
    }
}
