#include "CommonDialog.h"

#include "AppDir.h"
#include "AppError.h"
#include "FileCheck.h"
#include "QtColor.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString kSource = QStringLiteral("CommonDialog");

// The size nearest to size that the font dialog offers for font: any whole
// size of a smoothly scalable font, else one of the font's own sizes; a
// tie takes the larger.
int offeredSize(const QFont &font, qreal size)
{
    const QString style = QFontDatabase::styleString(font);
    const QList<int> sizes = QFontDatabase::pointSizes(font.family(), style);
    if (QFontDatabase::isSmoothlyScalable(font.family(), style) || sizes.isEmpty())
        return qMax(1, qRound(size));
    int nearest = sizes.constFirst();
    for (const int offered : sizes)
        if (qAbs(offered - size) <= qAbs(nearest - size))
            nearest = offered;
    return nearest;
}

// Qt shows a name that is no UTF-8 with U+FFFD, and cannot find the file
// by what it shows.
bool isUnreadableName(const QString &path)
{
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path);
}

// Qt's own dialog would say such a file is not there; it gives the name
// back instead, to be told for what it is.
class FileDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (fileMode() == ExistingFile && !files.isEmpty() && isUnreadableName(files.first()))
            done(Accepted);
        else
            QFileDialog::accept();
    }
};

} // namespace

CommonDialog::CommonDialog(QWidget *parent)
    : m_parent(parent)
{
}

CommonDialog::~CommonDialog()
{
    delete m_helpWindow;
}

QString CommonDialog::toQtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1]
                                     .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                     .join(QLatin1Char(' '))
                                     .trimmed();
        entries << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

void CommonDialog::cancelled() const
{
    if (CancelError)
        throw AppError(AppError::Cancelled, kSource,
                       QStringLiteral("キャンセルが選択されました。"));
}

void CommonDialog::showFileDialog(bool save)
{
    FileDialog dialog(m_parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!Filter.isEmpty()) {
        dialog.setNameFilter(toQtFilter(Filter));
        // The description as it is stored, as Windows shows it: it often
        // names its patterns itself.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    }
    if (!FileName.isEmpty()) {
        const QFileInfo current(QDir::fromNativeSeparators(FileName));
        if (current.absoluteDir().exists())
            dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        cancelled();
        return;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    if (!save && isUnreadableName(chosen))
        throw AppError(AppError::BadFileName, kSource,
                       QStringLiteral("ファイル名を読み取れません。") + AppError::where(chosen));
    FileName = QDir::toNativeSeparators(chosen);
}

void CommonDialog::ShowOpen()
{
    showFileDialog(false);
}

void CommonDialog::ShowSave()
{
    showFileDialog(true);
}

void CommonDialog::ShowFont()
{
    QFont initial(FontName);
    if (FontSize > 0)
        initial.setPointSizeF(FontSize);
    initial.setBold(FontBold);
    initial.setItalic(FontItalic);
    initial.setStrikeOut(FontStrikethru);
    initial.setUnderline(FontUnderline);
    // The dialog lists the families of this system only: it opens on the one
    // that draws FontName, which for a name this system lacks is a stand-in.
    initial.setFamilies({ QFontInfo(initial).family() });
    if (FontSize > 0)
        initial.setPointSize(offeredSize(initial, FontSize));

    QFontDialog dialog(initial, m_parent);
    // What the dialog shows: a family standing in for a missing one, whole
    // sizes. OK without a change keeps the font as it was.
    const QFont shown = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) {
        cancelled();
        return;
    }
    const QFont chosen = dialog.selectedFont();
    if (chosen == shown)
        return;
    FontName = chosen.family();
    FontSize = float(chosen.pointSizeF());
    FontBold = chosen.bold();
    FontItalic = chosen.italic();
    FontStrikethru = chosen.strikeOut();
    FontUnderline = chosen.underline();
}

void CommonDialog::ShowColor()
{
    QColorDialog dialog(toQColor(Color), m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        cancelled();
        return;
    }
    Color = fromQColor(dialog.selectedColor());
}

void CommonDialog::ShowHelp()
{
    // A bare name is looked up in the current folder, then where the
    // program keeps its files.
    const QString name = QDir::fromNativeSeparators(HelpFile);
    QString path = QDir::current().absoluteFilePath(name);
    if (!QFileInfo(path).isFile())
        path = QDir(AppDir::path()).absoluteFilePath(name);
    switch (const FileCheck::Problem problem = FileCheck::problemOf(path)) {
    case FileCheck::Problem::None:
        break;
    case FileCheck::Problem::Missing:
        throw AppError(AppError::FileNotFound, kSource,
                       QStringLiteral("ヘルプ ファイルが見つかりません。 (%1)")
                           .arg(QDir::toNativeSeparators(path)));
    default:
        throw AppError(problem == FileCheck::Problem::Unreadable ? AppError::PermissionDenied
                                                                 : AppError::PathFileAccess,
                       kSource,
                       QStringLiteral("ヘルプ ファイルを開けません。%1 (%2)")
                           .arg(FileCheck::describe(problem), QDir::toNativeSeparators(path)));
    }
    if (!m_helpWindow) {
        // A window of its own that goes with the window it was opened from.
        m_helpWindow = new QTextBrowser(m_parent);
        m_helpWindow->setWindowFlag(Qt::Window);
        // Closing the main window ends the program even while help is open.
        m_helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_helpWindow->setOpenExternalLinks(true);
        m_helpWindow->resize(640, 480);
        if (m_parent)
            m_helpWindow->move(m_parent->geometry().topLeft() + QPoint(40, 40));
    }
    if (HelpCommand == HelpContents)
        m_helpWindow->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    m_helpWindow->setWindowTitle(QFileInfo(path).fileName());
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}
