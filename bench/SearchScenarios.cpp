#include "SearchScenarios.h"

#include "AppDir.h"
#include "Cells.h"
#include "Form1.h"
#include "Measurements.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "SamplePage.h"
#include "SearchController.h"
#include "Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <optional>

using namespace Cells;

namespace {

constexpr int kRuns = 3;
constexpr int kMatches = 100'000;
constexpr double kFloorRatio = 2;
constexpr double kMemoryRatio = 4;
constexpr int kChildTimeoutMs = 300'000;
const QString kFind = u"zelk1"_qs;
const QString kReplace = u"zelk-17"_qs;

SearchRequest replaceAllRequest()
{
    return { kFind, {}, kReplace };
}

// A line of /proc/self/status, in bytes.
std::optional<qint64> statusBytes(const QString &field)
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression line(u"^%1:\\s*(\\d+)\\s*kB"_qs.arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() * 1024;
}

} // namespace

SearchScenarios::SearchScenarios(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
{
}

void SearchScenarios::run()
{
    if (!m_table.wants(u"replace all, 100 000 matches, 5 to 7 bytes, until painted"_qs))
        return;
    const QString path = page();
    replaceAllTime(path);
    replaceAllMemory(path);
}

QString SearchScenarios::page() const
{
    const QString path = QDir(m_folder).filePath(u"replace-all.html"_qs);
    if (QFile::exists(path))
        return path;
    QString text;
    for (int line = 0; line < kMatches; ++line)
        text += u"<li class=\"entry\">%1 日本語のテキストと説明文がここに続きます: line %2, "
                "some words</li>\r\n"_qs.arg(kFind)
                    .arg(line, 6, 10, QChar(u'0'));
    SamplePage::write(text, path);
    return path;
}

void SearchScenarios::replaceAllTime(const QString &page)
{
    const QString resultPath = QDir(m_folder).filePath(u"replace-all-result.html"_qs);
    Timings ours;
    Timings floor;
    const QString expected = u"%1 件置換しました"_qs.arg(kMatches);
    for (int run = 0; run < kRuns; ++run) {
        // A window of its own each run: the last one's text is changed, and
        // opening over it would ask to save it, with none to answer.
        const auto form = Measurements::showMainWindow();
        RichTextBox &box = *form->RichTextBox1;
        SearchController controller(box, form.get());
        form->OpenAtStart(page);
        const QByteArray before = box.utf8().toByteArray();
        box.viewport()->repaint();
        QString said;
        ours.time([&] {
            said = controller.replaceAll(replaceAllRequest());
            box.viewport()->repaint();
        });
        if (said != expected)
            m_table.addWarning(u"replace all: said \"%1\""_qs.arg(said));
        if (run == 0) {
            box.SaveFile(resultPath, DocumentCodec::Encoding::Cp932);
            box.undo();
            if (box.utf8() != before)
                m_table.addWarning(u"replace all: its undo did not bring the bytes back"_qs);
            else if (box.isUndoAvailable())
                m_table.addWarning(u"replace all: more than one undo step"_qs);
        }
        floor.time([&] {
            box.LoadFile(resultPath);
            box.viewport()->repaint();
        });
    }
    m_table.add({ u"replace all, 100 000 matches, 5 to 7 bytes, until painted"_qs, u"10 MB"_qs,
                  timing(ours), u"<= 2 x floor"_qs, timing(floor), ratio(ours, floor),
                  verdict(ours.median() <= floor.median() * kFloorRatio) });
    m_table.add({ u"  floor: LoadFile of the result + paint"_qs,
                  u"10 MB"_qs,
                  timing(floor),
                  {},
                  {},
                  {},
                  {} });
}

int SearchScenarios::runMemory(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return 2;
    AppDir::setOverride(arguments.at(0));
    const auto form = Measurements::showMainWindow();
    RichTextBox &box = *form->RichTextBox1;
    form->OpenAtStart(arguments.at(1));
    box.viewport()->repaint();
    QCoreApplication::processEvents();
    const std::optional<qint64> base = statusBytes(u"VmRSS"_qs);
    // Resets the high-water mark to what is resident now (Linux 4.0 and later).
    QFile clearRefs(u"/proc/self/clear_refs"_qs);
    if (!base || !clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return 1;
    clearRefs.close();
    SearchController controller(box, form.get());
    controller.replaceAll(replaceAllRequest());
    box.viewport()->repaint();
    const std::optional<qint64> peak = statusBytes(u"VmHWM"_qs);
    if (!peak)
        return 1;
    std::printf("base %lld peak %lld text %lld\n", static_cast<long long>(*base),
                static_cast<long long>(*peak), static_cast<long long>(box.utf8().size()));
    std::fflush(stdout);
    return 0;
}

void SearchScenarios::replaceAllMemory(const QString &page)
{
    QList<double> ratios;
    qint64 above = 0;
    qint64 text = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    { QLatin1String(kMemoryArgument), m_folder, page });
        const bool done = child.waitForFinished(kChildTimeoutMs) && child.exitCode() == 0;
        const QStringList figures
            = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
        if (!done || figures.size() != 6) {
            m_table.addWarning(u"replace all memory: the child gave no figures"_qs);
            return;
        }
        above = figures.at(3).toLongLong() - figures.at(1).toLongLong();
        text = figures.at(5).toLongLong();
        ratios.append(double(above) / double(text));
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios.at(ratios.size() / 2);
    m_table.add({ u"replace all: peak memory (VmHWM) above the loaded document"_qs,
                  u"10 MB"_qs,
                  u"%1 x text (%2 MB of %3 MB)"_qs.arg(QString::number(median, 'f', 2),
                                                       QString::number(double(above) / 1e6, 'f', 1),
                                                       QString::number(double(text) / 1e6, 'f', 1)),
                  u"<= 4 x text"_qs,
                  {},
                  {},
                  verdict(median <= kMemoryRatio) });
}
