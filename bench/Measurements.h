#pragma once

#include "Timings.h"

#include <QString>
#include <array>
#include <memory>

class Form1;
class QsciScintilla;
class ResultTable;

// Times what a user waits for on pages of 1 MB and 10 MB, each against its
// goal and, where there is one, beside its floor or peer measured in the
// same run: QScintilla on its own doing the same job, or the plain form of
// the same action. Each figure is min / median / max of several runs.
class Measurements
{
public:
    // The pages are written into folder, which must already be the
    // program's folder (AppDir) with the prepared settings in it.
    Measurements(const QString &folder, ResultTable &table);
    ~Measurements();

    void run();

    // The main window as the program shows it, editor focused, with its
    // editor pane large enough to paint a real screenful.
    static std::unique_ptr<Form1> showMainWindow();

private:
    struct Page
    {
        QString label;
        QString text;
        QString path;
        qint64 fileBytes = 0;
    };
    struct KeyResult
    {
        Timings ours;
        Timings peer;
    };

    Page makePage(const QString &label, qsizetype bytes) const;
    void loadAndRecolor(const Page &page);
    // With the 1 MB page loaded.
    void recolorAll();
    // Returns the floor's median.
    double loadUntilPainted(const Page &page, double goalMs, double floorRatio, int runs);
    void coldOpen(const Page &page, double warmFloorMs);
    void rtfMake();
    void inProcessPaste();
    void realClipboard();
    // Returns the median at the end, for the long line's goal.
    double keyPresses(const Page &page, const std::array<double, 3> &goalsMs);
    KeyResult keyPressesAt(QsciScintilla &peer, int position);
    void firstKeyPress();
    void longLine(const Page &manyLines, double openGoalMs, double keyGoalMs, int runs);
    void configurePeer(QsciScintilla &peer) const;

    QString m_folder;
    ResultTable &m_table;
    Page m_page1;
    Page m_page10;
    std::unique_ptr<Form1> m_form;
};
