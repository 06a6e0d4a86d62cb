/*
 * Measures the program's peak resident memory by starting its own executable again for each case
 * and reading the figure the kernel keeps for that process. On the parent's side, measure and
 * measureRefusals hand childPeak a list of arguments; in the child, runChild takes that list,
 * shows the main window, plays the case and prints one labelled line, which childPeak parses back.
 * A figure that cannot be had travels as an empty optional or a non-zero exit code and ends as n/a
 * in the table. The cost of a case is its peak minus that of a child that only showed the window.
 */
#include "PeakMemory.h"

#include "AppDir.h"
#include "AppError.h"
#include "Cp932.h"
#include "FileCheck.h"
#include "Form1.h"
#include "Measurements.h"
#include "ResultTable.h"
#include "RichTextBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace {

constexpr int kRuns = 3;
// The goal texts in the table rows spell out 6 and 10 themselves, so a new ratio here needs new
// texts there.
constexpr double kGoalRatio = 6;
constexpr double kPasteGoalRatio = 10;
const QString kPasteArgument = QStringLiteral("paste");
const QString kRefusedArgument = QStringLiteral("refused");
constexpr int kSettleMs = 500;
constexpr int kChildTimeoutMs = 120'000;
// Written by runChild and searched for by childPeak. The space at the end is part of it, so that
// only the number is left once it is cut off.
const QString kPeakLabel = QStringLiteral("peak ");

// Decimal megabytes: 209715200 bytes become "209.7 MB", and a figure of exactly 64 MiB shows as
// "67.1 MB".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_qs;
}

// Sorts its own copy, so the caller's list keeps its order. Three values give index 3 / 2 = 1, the
// middle one; an even count would give the upper of the middle two. The list must not be empty.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

std::optional<qint64> PeakMemory::highWaterMark()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The multiline option lets ^ match at the start of each line; without it only the first line
    // of the file could match.
    static const QRegularExpression line(QStringLiteral("^VmHWM:\\s*(\\d+)\\s*kB"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    // The kernel's kB is 1024 bytes: 204800 kB gives 209715200.
    return match.captured(1).toLongLong() * 1024;
}

// Expects the list without kArgument, the folder first. Exit code 2 means no folder, 1 a case that
// could not be played as asked, 0 that the peak line was printed, even if it says n/a.
int PeakMemory::runChild(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return 2;
    AppDir::setOverride(arguments.at(0));
    const auto form = Measurements::showMainWindow();
    // The preview starts its engine in the background; let both cases get there.
    QTest::qWait(kSettleMs);
    if (arguments.size() > 2 && arguments.at(2) == kPasteArgument) {
        // Text copied in the program itself: Ctrl+V converts and pastes it.
        QFile file(arguments.at(1));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        // The file's bytes and the decoded text are made in this process, so they count towards
        // the peak too.
        QGuiApplication::clipboard()->setText(Cp932::decode(file.readAll()));
        QTest::keyClick(form->RichTextBox1, Qt::Key_V, Qt::ControlModifier);
        form->RichTextBox1->viewport()->repaint();
        QTest::qWait(kSettleMs);
    } else if (arguments.size() > 2 && arguments.at(2) == kRefusedArgument) {
        // Only a refusal thrown as AppError goes on to the peak line. A load that succeeds returns
        // 1, so the parent shows n/a rather than the peak of a different case.
        try {
            form->RichTextBox1->LoadFile(arguments.at(1));
            return 1;
        } catch (const AppError &) {
        }
    } else if (arguments.size() > 1) {
        form->RichTextBox1->LoadFile(arguments.at(1));
        form->RecolorAll();
        form->RichTextBox1->viewport()->repaint();
        QTest::qWait(kSettleMs);
    }
    // Read last, because the mark keeps the highest value since the process started and so also
    // covers what ran during the waits.
    const auto peak = highWaterMark();
    QTextStream(stdout) << kPeakLabel << (peak ? QString::number(*peak) : u"n/a"_qs) << '\n';
    return 0;
}

std::optional<qint64> PeakMemory::childPeak(const QStringList &arguments)
{
    QProcess child;
    // The child's error output goes straight to the parent's, which leaves standard output for the
    // peak line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList { QString::fromLatin1(kArgument) } + arguments);
    // False also when the child could not be started. After a timeout the child is still running,
    // and the QProcess destructor kills it on return.
    if (!child.waitForFinished(kChildTimeoutMs) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList lines = QString::fromLatin1(child.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(kPeakLabel)) {
            bool ok = false;
            const qint64 bytes = line.mid(kPeakLabel.size()).toLongLong(&ok);
            // A child that printed "n/a" fails the conversion and gives an empty result, not 0
            // bytes.
            return ok ? std::optional(bytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

void PeakMemory::measure(const QString &folder, const QString &pagePath, qint64 fileBytes,
                         ResultTable &table)
{
    QList<qint64> empty;
    QList<qint64> loaded;
    QList<qint64> pasted;
    for (int run = 0; run < kRuns; ++run) {
        const auto emptyPeak = childPeak({ folder });
        const auto loadedPeak = childPeak({ folder, pagePath });
        const auto pastedPeak = childPeak({ folder, pagePath, kPasteArgument });
        // One missing peak gives up the whole measurement: a single n/a row replaces the results,
        // and figures from earlier runs are dropped.
        if (!emptyPeak || !loadedPeak || !pastedPeak) {
            table.add({ u"peak memory (VmHWM)"_qs,
                        u"10 MB"_qs,
                        u"n/a"_qs,
                        u"<= 6 x file above empty"_qs,
                        {},
                        {},
                        u"n/a"_qs });
            return;
        }
        empty.append(*emptyPeak);
        loaded.append(*loadedPeak);
        pasted.append(*pastedPeak);
    }
    const qint64 emptyPeak = median(empty);
    const qint64 loadedPeak = median(loaded);
    // A difference of two medians, not a median of differences. With 200 MB empty, 250 MB loaded
    // and a file of 10 MB, the ratio is 50 / 10 = 5.00, within the goal of 6. The file size must
    // not be zero.
    const qint64 difference = loadedPeak - emptyPeak;
    const double ratio = double(difference) / double(fileBytes);
    table.add({ u"peak memory, empty program"_qs, {}, megabytes(emptyPeak), {}, {}, {}, {} });
    table.add({ u"peak memory, page loaded and colored"_qs,
                u"10 MB"_qs,
                megabytes(loadedPeak),
                {},
                {},
                {},
                {} });
    table.add({ u"peak memory above empty / file size"_qs,
                u"10 MB"_qs,
                megabytes(difference),
                u"<= 6 x file"_qs,
                {},
                QString::number(ratio, 'f', 2) + u" x"_qs,
                ratio <= kGoalRatio ? u"ok"_qs : u"MISSED"_qs });
    const qint64 pasteDifference = median(pasted) - emptyPeak;
    const double pasteRatio = double(pasteDifference) / double(fileBytes);
    table.add({ u"peak memory above empty, Ctrl+V of the page's text"_qs,
                u"10 MB"_qs,
                megabytes(pasteDifference),
                u"<= 10 x text"_qs,
                {},
                QString::number(pasteRatio, 'f', 2) + u" x"_qs,
                pasteRatio <= kPasteGoalRatio ? u"ok"_qs : u"MISSED"_qs });
    table.addNote(u"peak memory: VmHWM of a child process per case, median of %1"_qs.arg(kRuns));
    if (ratio > kGoalRatio)
        table.addNote(u"profiled (massif): the peak is in LoadFile, which holds the file's bytes, "
                      "its UTF-16 text and its UTF-8 form at once while Scintilla takes its own "
                      "copy (text and styles) and QScintilla's accessibility copies the inserted "
                      "text into a QString"_qs);
}

void PeakMemory::measureRefusals(const QString &folder, ResultTable &table)
{
    constexpr qint64 kSize = FileCheck::kMaxDocumentSize;
    const QString sparse = folder + u"/refused-nul.html"_qs;
    const QString good = folder + u"/good-1gib.html"_qs;
    const QString badEnd = folder + u"/refused-end.html"_qs;
    // Removes the large files on every way out, including the early returns.
    const auto removeAll = qScopeGuard([&] {
        for (const QString &path : { sparse, good, badEnd })
            QFile::remove(path);
    });
    {
        // The inner block closes these files, and so writes out buffered bytes, before a child
        // opens them.
        QFile nul(sparse);
        QFile text(good);
        const QByteArray line = QByteArrayLiteral("<p>abcdefghij</p>\r\n");
        // The line has 19 bytes, and 1048576 / 19 + 1 = 55189 repeats make 1048591 bytes, which
        // are cut to exactly 1 MiB. The loop below therefore hits the size exactly only if it is a
        // whole number of MiB.
        const QByteArray block = line.repeated((1 << 20) / line.size() + 1).left(1 << 20);
        // Growing the file with resize writes no data; the added range reads back as NUL bytes.
        bool written = nul.open(QIODevice::WriteOnly) && nul.resize(kSize)
            && text.open(QIODevice::WriteOnly);
        for (qint64 at = 0; written && at < kSize; at += block.size())
            written = text.write(block) == block.size();
        // Closing flushes the buffer, so that the copy made by name below has the complete text.
        text.close();
        // The copy does not overwrite: a file already standing under the target name also ends in
        // the warning.
        if (!written || !QFile::copy(good, badEnd)) {
            table.addWarning(u"refusal rows: cannot write 1 GiB files in %1"_qs.arg(folder));
            return;
        }
        // A lead byte of code page 932 before a space: no text in either encoding.
        QFile bad(badEnd);
        // Overwrites the last two bytes, so the size stays the same and the fault comes only at
        // the very end.
        if (!bad.open(QIODevice::ReadWrite) || !bad.seek(kSize - 2) || bad.write("\x82 ") != 2) {
            table.addWarning(u"refusal rows: cannot write %1"_qs.arg(badEnd));
            return;
        }
    }
    const auto emptyPeak = childPeak({ folder });
    const auto nulPeak = childPeak({ folder, sparse, kRefusedArgument });
    const auto badEndPeak = childPeak({ folder, badEnd, kRefusedArgument });
    const auto goodPeak = childPeak({ folder, good });
    // The good file's peak is not required here. Without it the second refusal still shows its own
    // figure, with n/a for peer and verdict.
    if (!emptyPeak || !nulPeak || !badEndPeak) {
        table.add({ u"peak memory above empty, refusals of a 1 GiB file"_qs,
                    u"1 GiB"_qs,
                    u"n/a"_qs,
                    {},
                    {},
                    {},
                    u"n/a"_qs });
        return;
    }
    const qint64 nulAbove = *nulPeak - *emptyPeak;
    constexpr qint64 kNulGoal = qint64(64) << 20;
    table.add({ u"peak memory above empty, refusing NUL bytes at the start (sparse)"_qs,
                u"1 GiB"_qs,
                megabytes(nulAbove),
                u"<= 64 MiB"_qs,
                {},
                {},
                nulAbove <= kNulGoal ? u"ok"_qs : u"MISSED"_qs });
    const qint64 badEndAbove = *badEndPeak - *emptyPeak;
    const std::optional<qint64> goodAbove
        = goodPeak ? std::optional(*goodPeak - *emptyPeak) : std::nullopt;
    table.add({ u"peak memory above empty, refusing one bad byte at the end"_qs, u"1 GiB"_qs,
                megabytes(badEndAbove), u"<= good 1 GiB load"_qs,
                goodAbove ? megabytes(*goodAbove) : u"n/a"_qs,
                goodAbove
                    ? QString::number(double(badEndAbove) / double(*goodAbove), 'f', 2) + u" x"_qs
                    : QString(),
                goodAbove ? (badEndAbove <= *goodAbove ? u"ok"_qs : u"MISSED"_qs) : u"n/a"_qs });
    table.addNote(u"refusals: one child process each; the peer is the same file without its bad "
                  "byte, loaded and colored"_qs);
}
