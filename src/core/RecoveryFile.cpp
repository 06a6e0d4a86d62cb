/*
 * Keeps a copy of unsaved text in a small container: a magic line, "name: value" header lines in a
 * fixed order, the raw UTF-8 text, and an end mark. Writing builds the header with headerOf and
 * passes header, text and mark to writeDurably, which replaces the target in one step; reading
 * loads the whole file and hands it to decode. Encoder and decoder share the magic, the end mark
 * and the two name tables, so a change to the layout must be made in headerOf and decode together.
 * Failures surface as AppError.
 */
#include "RecoveryFile.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

const QString kSource = QStringLiteral("RecoveryFile");
constexpr QByteArrayView kMagic = "zelk recovery 1\n";
// The leading line break belongs to the mark, not to the text: decode counts it apart from the
// text's length, so a text with or without a final line break comes back unchanged.
constexpr QByteArrayView kEnd = "\nend\n";

struct EncodingName
{
    DocumentCodec::Encoding encoding;
    QByteArrayView name;
};
// These names are stored in files, so renaming one makes files already written unreadable. A new
// Encoding needs a row here: without one headerOf would write "-", which decode takes for an
// undecided encoding.
constexpr EncodingName kEncodings[] = {
    { DocumentCodec::Encoding::Cp932, "code-page-932" },
    { DocumentCodec::Encoding::Utf8, "utf-8" },
    { DocumentCodec::Encoding::Utf8Bom, "utf-8-bom" },
    { DocumentCodec::Encoding::Utf16LE, "utf-16le" },
    { DocumentCodec::Encoding::Utf16BE, "utf-16be" },
};

struct LineEndingName
{
    DocumentCodec::LineEnding ending;
    QByteArrayView name;
};
// Here too each value needs a row: headerOf would otherwise write an empty name, which decode
// refuses.
constexpr LineEndingName kLineEndings[] = {
    { DocumentCodec::LineEnding::CrLf, "crlf" },
    { DocumentCodec::LineEnding::Lf, "lf" },
    { DocumentCodec::LineEnding::Cr, "cr" },
};

AppError broken()
{
    return AppError(AppError::InvalidProcedureCall, kSource,
                    QStringLiteral("復元用のファイルではないか、途中で切れています。"));
}

// The value of the header line "name: value" at the front of bytes, taken off it.
QByteArrayView takeField(QByteArrayView &bytes, QByteArrayView name)
{
    // The name must be the very next thing in bytes, so fields are taken in the order headerOf
    // writes them. With "text: 5\nhello" and the name "text", 4 + 2 bytes are dropped, "5" is
    // returned and bytes is left at "hello".
    if (!bytes.startsWith(name) || !bytes.sliced(name.size()).startsWith(": "))
        throw broken();
    bytes = bytes.sliced(name.size() + 2);
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        throw broken();
    // The value is a view into the caller's buffer, not a copy, and lives no longer than that
    // buffer.
    const QByteArrayView value = bytes.first(end);
    bytes = bytes.sliced(end + 1);
    return value;
}

// An empty or non-numeric field ends as broken(), so decode never goes on with a made-up 0.
qint64 number(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw broken();
    return value;
}

QString madeFolder(const QString &path)
{
    // mkpath also succeeds when the folder exists already, so this can be called before each use.
    if (!QDir().mkpath(path))
        throw AppError(AppError::PathNotFound, kSource,
                       QStringLiteral("フォルダーを作成できません。") + AppError::where(path));
    // Done at every call, so a folder that was there before is narrowed to its owner too. The
    // execute right is what lets the owner enter it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Everything before the text.
QByteArray headerOf(const RecoveryFile::Contents &contents)
{
    QByteArray bytes(kMagic.toByteArray());
    // Hex keeps the path on one header line even when its bytes include a line break. An empty
    // path gives an empty value, which decode turns back into an empty path.
    bytes += "path: " + contents.path.native().toHex() + '\n';
    bytes += "encoding: ";
    // An empty optional equals no entry of the table, so "-" stays for an encoding still
    // undecided.
    QByteArrayView encoding = "-";
    for (const EncodingName &entry : kEncodings)
        if (contents.encoding == entry.encoding)
            encoding = entry.name;
    bytes += encoding;
    bytes += "\nline-ending: ";
    for (const LineEndingName &entry : kLineEndings)
        if (contents.lineEnding == entry.ending)
            bytes += entry.name;
    bytes += "\nstamp: ";
    // Size and time in milliseconds, parted by one space: "1024 5000" is a file of 1024 bytes
    // changed 5000 ms after the epoch.
    if (contents.stamp)
        bytes += QByteArray::number(contents.stamp->size) + ' '
            + QByteArray::number(contents.stamp->modified.toMSecsSinceEpoch());
    else
        bytes += '-';
    bytes += "\nkept: " + QByteArray::number(contents.kept.toMSecsSinceEpoch());
    // This must stay the last field: decode takes what follows its line break as the text and the
    // end mark.
    bytes += "\ntext: " + QByteArray::number(contents.utf8.size()) + '\n';
    return bytes;
}

#ifdef Q_OS_UNIX
// The file is the pieces one after the other: a text of a hundred megabytes
// is not copied once more to be written.
void writeDurably(const QString &path, std::initializer_list<QByteArrayView> pieces)
{
    // Writes to a temporary file beside the target and renames it over the target at the end. Both
    // lie in the same folder, as rename() replaces a file in one step only within a file system.
    // Until then a failure leaves the old file alone.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    // The error number comes in by value because unlink() may change errno. unlinkName is empty
    // while there is no temporary file to remove.
    const auto fail = [&](int error, const QByteArray &unlinkName) {
        if (!unlinkName.isEmpty())
            ::unlink(unlinkName.constData());
        return AppError::fromSystemError(error, NativePath(path), AppError::FileAccess::Write,
                                         kSource);
    };
    // mkostemp makes the file 0600: no one else reads it, even for a moment.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throw fail(errno, {});
    for (const QByteArrayView bytes : pieces) {
        // write() may take only part of the bytes, so done moves on by what it took and the rest
        // is offered again. An empty piece skips the loop.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t count
                = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            // A signal came before anything was written; the same bytes are simply tried again.
            if (count < 0 && errno == EINTR)
                continue;
            // A count of 0 sets no errno, so a full disk is reported in its place; without this
            // case the loop could spin forever.
            if (count <= 0) {
                const int error = count < 0 ? errno : ENOSPC;
                ::close(fd);
                throw fail(error, temporary);
            }
            done += count;
        }
    }
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // an empty or partial file.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw fail(error, temporary);
    }
    // Some file systems report a failed write only at close, so this is checked before the old
    // file is replaced.
    if (::close(fd) != 0)
        throw fail(errno, temporary);
    if (::rename(temporary.constData(), target.constData()) != 0)
        throw fail(errno, temporary);
    // Without this a power cut may lose the rename, and the file with it.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
#else
void writeDurably(const QString &path, std::initializer_list<QByteArrayView> pieces)
{
    QSaveFile file(path);
    // Cleared so that an error left over from an earlier call is not reported as the reason for
    // this one.
    errno = 0;
    bool written = file.open(QIODevice::WriteOnly);
    for (const QByteArrayView bytes : pieces)
        written = written && file.write(bytes.constData(), bytes.size()) == bytes.size();
    // QSaveFile replaces the target only in commit(); leaving before that drops its temporary file
    // and keeps the old one.
    if (!written || !file.flush() || !file.commit())
        throw AppError::fromFile(file, errno, path, AppError::FileAccess::Write, kSource);
}
#endif

} // namespace

QString RecoveryFile::folderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/recovery");
}

QString RecoveryFile::folder()
{
    return madeFolder(folderPath());
}

QString RecoveryFile::setAsideFolder()
{
    // Goes through folder() so that the parent gets its narrowed permissions as well, instead of
    // being made by mkpath with the default ones.
    return madeFolder(folder() + QStringLiteral("/set-aside"));
}

QString RecoveryFile::suffix()
{
    return QStringLiteral(".recovery");
}

// Gives in memory the same bytes that write() puts on disk piece by piece; the order of the parts
// must match there.
QByteArray RecoveryFile::encode(const Contents &contents)
{
    QByteArray bytes = headerOf(contents);
    bytes.reserve(bytes.size() + contents.utf8.size() + kEnd.size());
    bytes += contents.utf8;
    bytes += kEnd;
    return bytes;
}

RecoveryFile::Contents RecoveryFile::decode(QByteArrayView bytes)
{
    if (!bytes.startsWith(kMagic))
        throw broken();
    bytes = bytes.sliced(kMagic.size());
    Contents contents;
    const QByteArrayView path = takeField(bytes, "path");
    contents.path = NativePath::fromNative(QByteArray::fromHex(path.toByteArray()));
    // "-" leaves the optional empty. A name that matches no row also leaves it empty, and is
    // refused below, so an unknown encoding is not mistaken for an undecided one.
    if (const QByteArrayView name = takeField(bytes, "encoding"); name != "-") {
        for (const EncodingName &entry : kEncodings)
            if (name == entry.name)
                contents.encoding = entry.encoding;
        if (!contents.encoding)
            throw broken();
    }
    const QByteArrayView ending = takeField(bytes, "line-ending");
    // lineEnding has a default and cannot show that nothing matched, hence the separate flag.
    bool endingKnown = false;
    for (const LineEndingName &entry : kLineEndings)
        if (ending == entry.name) {
            contents.lineEnding = entry.ending;
            endingKnown = true;
        }
    if (!endingKnown)
        throw broken();
    if (const QByteArrayView stamp = takeField(bytes, "stamp"); stamp != "-") {
        const qsizetype space = stamp.indexOf(' ');
        if (space < 0)
            throw broken();
        contents.stamp
            = FileStamp { number(stamp.first(space)),
                          QDateTime::fromMSecsSinceEpoch(number(stamp.sliced(space + 1))) };
    }
    contents.kept = QDateTime::fromMSecsSinceEpoch(number(takeField(bytes, "kept")));
    const qint64 length = number(takeField(bytes, "text"));
    // The text may itself contain "\nend\n", so the mark alone proves nothing; the sizes must
    // agree as well. For "hello" the header says 5 and 10 bytes must remain, 5 of text and 5 of
    // mark. A file cut short or with bytes added fails here.
    if (length < 0 || bytes.size() != length + kEnd.size() || !bytes.endsWith(kEnd))
        throw broken();
    // Copied out, so the result does not depend on the buffer that was decoded.
    contents.utf8 = bytes.first(length).toByteArray();
    return contents;
}

void RecoveryFile::write(const QString &path, const Contents &contents)
{
    // The pieces are views, and the header is a temporary that lives until this call returns, so
    // writeDurably must not keep them.
    writeDurably(path, { headerOf(contents), contents.utf8, kEnd });
}

RecoveryFile::Contents RecoveryFile::read(const QString &path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::fromFile(file, errno, path, AppError::FileAccess::Read, kSource);
    return decode(file.readAll());
}

QString RecoveryFile::setAside(const QString &path)
{
    // The time stands in front, so names sort by when they were set aside, and the old name with
    // its suffix follows.
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-"))
        + QFileInfo(path).fileName();
    const QString target = QDir(setAsideFolder()).filePath(name);
    // QFile::rename does not overwrite: if the target name is taken, it fails and the file stays
    // where it was.
    if (!QFile::rename(path, target))
        throw AppError(AppError::PathFileAccess, kSource,
                       QStringLiteral("ファイルを移動できません。") + AppError::where(path));
    return target;
}
