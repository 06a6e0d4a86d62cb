#include "Measurements.h"

#include "Clipboard.h"
#include "Form1.h"
#include "PeakMemory.h"
#include "ResultTable.h"
#include "RichTextBox.h"
#include "RtfMake.h"
#include "SamplePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <Qsci/qscilexerhtml.h>

namespace {

constexpr int kRecolorRuns = 21;
constexpr int kLoadRuns1 = 10;
constexpr int kLoadRuns10 = 5;
constexpr int kRtfRuns = 21;
constexpr int kPasteRuns = 9;
constexpr int kKeyPresses = 20;
constexpr double kRecolorGoalMs = 15;
constexpr double kRecolorPeerRatio = 1.0 / 3;
constexpr double kLoadGoalMs1 = 40;
constexpr double kLoadGoalMs10 = 300;
constexpr double kRtfGoalMs = 25;
constexpr double kPasteGoalMs = 200;
// Within this factor of the plain widget's time, a key press costs what the widget costs.
constexpr double kSameAsPeer = 1.2;

// Tells whether a timed repaint really painted the editor.
class PaintWatch
{
public:
    explicit PaintWatch(QsciScintilla &editor)
        : m_editor(editor)
        , m_connection(
              QObject::connect(&editor, &QsciScintillaBase::SCN_PAINTED, [this] { ++m_paints; }))
    {
    }
    ~PaintWatch() { QObject::disconnect(m_connection); }

    // Paints what the editor shows, now.
    void repaint()
    {
        const int before = m_paints;
        m_editor.viewport()->repaint();
        if (m_paints == before)
            ++m_missed;
    }
    // Paints what the editor asked to have painted, as the event loop would
    // next: after a key press, the lines it changed.
    void paintPending()
    {
        const int before = m_paints;
        QCoreApplication::sendPostedEvents(m_editor.window(), QEvent::UpdateRequest);
        if (m_paints == before)
            ++m_missed;
    }
    int missed() const { return m_missed; }

private:
    QsciScintilla &m_editor;
    QMetaObject::Connection m_connection;
    int m_paints = 0;
    int m_missed = 0;
};

QString milliseconds(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : 1);
}

QString timing(const Timings &timings)
{
    return u"%1 (min %2)"_qs.arg(milliseconds(timings.median()), milliseconds(timings.min()));
}

QString verdict(bool met)
{
    return met ? u"ok"_qs : u"MISSED"_qs;
}

QString ratio(const Timings &ours, const Timings &peer)
{
    return QString::number(ours.median() / peer.median(), 'f', 2);
}

long byteLength(const QsciScintilla &editor)
{
    return editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

int styleAt(const QsciScintilla &editor, long position)
{
    return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
}

long bytesInStyle(const QsciScintilla &editor, int style)
{
    long count = 0;
    for (long position = 0, length = byteLength(editor); position < length; ++position)
        count += styleAt(editor, position) == style;
    return count;
}

// The UTF-8 bytes of the characters that the tag rule colors, counted
// without the coloring code.
long tagBytes(const QString &text, const QString &tags)
{
    long count = 0;
    for (const QChar ch : text) {
        if (tags.contains(ch))
            count += ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 ? 2 : 3;
    }
    return count;
}

void clearDocument(QsciScintilla &editor)
{
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    QCoreApplication::processEvents();
}

} // namespace

Measurements::Measurements(const QString &folder, ResultTable &table)
    : m_folder(folder)
    , m_table(table)
    , m_page1(makePage(u"1 MB"_qs, 1'000'000))
    , m_page10(makePage(u"10 MB"_qs, 10'000'000))
{
}

Measurements::~Measurements() = default;

Measurements::Page Measurements::makePage(const QString &label, qsizetype bytes) const
{
    Page page { label, SamplePage::make(bytes),
                QDir(m_folder).filePath(u"page-%1.html"_qs.arg(bytes)) };
    page.fileBytes = SamplePage::write(page.text, page.path);
    return page;
}

std::unique_ptr<Form1> Measurements::showMainWindow()
{
    auto form = std::make_unique<Form1>();
    form->show();
    // Timings of a window that never showed would measure nothing.
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("zelk_bench: the main window was never shown");
    // The window's layout places the editor; grow the window until it shows 800x600.
    const QSize viewport = form->RichTextBox1->viewport()->size();
    form->resize(form->size() + QSize(800, 600) - viewport);
    form->RichTextBox1->setFocus();
    QCoreApplication::processEvents();
    return form;
}

void Measurements::run()
{
#ifndef NDEBUG
    m_table.addWarning(u"not a Release build: these numbers say nothing"_qs);
#endif
    m_form = showMainWindow();
    loadAndRecolor(m_page1);
    const QSize viewport = m_form->RichTextBox1->viewport()->size();
    for (const Page *page : { &m_page1, &m_page10 })
        m_table.addNote(u"%1 page: %2 bytes of code page 932, %3 characters, CR LF"_qs.arg(
            page->label, QString::number(page->fileBytes), QString::number(page->text.size())));
    m_table.addNote(u"editor viewport %1x%2 px, font %3 %4 pt; medians of several runs"_qs.arg(
        QString::number(viewport.width()), QString::number(viewport.height()),
        m_form->RichTextBox1->Font().Name, QString::number(m_form->RichTextBox1->Font().Size)));

    recolorAll();
    loadUntilPainted(m_page1, kLoadGoalMs1, kLoadRuns1);
    loadUntilPainted(m_page10, kLoadGoalMs10, kLoadRuns10);
    rtfMake();
    paste();
    keyPresses(m_page1, { 16, 16, 16 });
    keyPresses(m_page10, { 2, 0, 0 });
    m_form.reset();
    PeakMemory::measure(m_folder, m_page10.path, m_page10.fileBytes, m_table);
}

void Measurements::loadAndRecolor(const Page &page)
{
    m_form->RichTextBox1->LoadFile(page.path);
    m_form->RecolorAll();
    QCoreApplication::processEvents();
}

void Measurements::recolorAll()
{
    RichTextBox &editor = *m_form->RichTextBox1;
    QsciScintilla peer;
    peer.setUtf8(true);
    peer.setLexer(new QsciLexerHTML(&peer));
    peer.setText(m_page1.text);
    configurePeer(peer);

    // Styles cleared before each run, so that every run styles the whole text anew.
    Timings ours;
    Timings lexer;
    for (int run = 0; run < kRecolorRuns; ++run) {
        editor.SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
        ours.time([&] { m_form->RecolorAll(); });
        peer.SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
        lexer.time([&] { peer.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L); });
    }
    if (bytesInStyle(editor, 1) != tagBytes(m_page1.text, m_form->TextTag))
        m_table.addWarning(u"RecolorAll left characters in the wrong color"_qs);
    const long tag = m_page1.text.indexOf(u"<html"); // only ASCII before it: bytes = units
    if (styleAt(peer, tag) == 0)
        m_table.addWarning(u"the HTML lexer did not style the page"_qs);

    const bool met
        = ours.median() <= kRecolorGoalMs && ours.median() <= lexer.median() * kRecolorPeerRatio;
    m_table.add({ u"RecolorAll, text loaded"_qs, m_page1.label, timing(ours),
                  u"<= 15 ms, <= 1/3 peer"_qs, timing(lexer), ratio(ours, lexer), verdict(met) });
    m_table.addNote(u"peer: QScintilla's HTML lexer, SCI_COLOURISE over the same text"_qs);
}

void Measurements::loadUntilPainted(const Page &page, double goalMs, int runs)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    PaintWatch watch(editor);
    Timings ours;
    for (int run = 0; run < runs; ++run) {
        clearDocument(editor);
        ours.time([&] {
            editor.LoadFile(page.path);
            m_form->RecolorAll();
            watch.repaint();
        });
    }
    if (watch.missed() || editor.TextLength() != page.text.size()
        || styleAt(editor, page.text.indexOf(u"<html")) != 1)
        m_table.addWarning(u"the loaded page was not all there, colored and painted"_qs);
    m_table.add({ u"LoadFile + RecolorAll + paint"_qs,
                  page.label,
                  timing(ours),
                  u"<= %1 ms"_qs.arg(goalMs),
                  {},
                  {},
                  verdict(ours.median() <= goalMs) });
}

void Measurements::rtfMake()
{
    QByteArray rtf;
    Timings ours;
    for (int run = 0; run < kRtfRuns; ++run)
        ours.time([&] { rtf = RtfMake(m_page1.text, m_form->tagColoring()); });
    if (!rtf.startsWith("{\\rtf") || !rtf.endsWith('}'))
        m_table.addWarning(u"RtfMake gave no complete document"_qs);
    m_table.add({ u"RtfMake"_qs,
                  m_page1.label,
                  timing(ours),
                  u"<= 25 ms"_qs,
                  {},
                  {},
                  verdict(ours.median() <= kRtfGoalMs) });
    m_table.addNote(u"RtfMake output: %1 bytes, %2 bytes per input character"_qs.arg(
        QString::number(rtf.size()),
        QString::number(double(rtf.size()) / m_page1.text.size(), 'f', 2)));
}

void Measurements::paste()
{
    RichTextBox &editor = *m_form->RichTextBox1;
    Clipboard::setTextAndRtf(m_page1.text, RtfMake(m_page1.text, m_form->tagColoring()));
    if (!Clipboard::hasRtf() || Clipboard::text() != m_page1.text)
        m_table.addWarning(u"the clipboard does not hold the page's text and RTF"_qs);
    // The page's own line ending, so that the pasted text reads back the same.
    editor.setEolMode(QsciScintilla::EolWindows);
    PaintWatch watch(editor);
    Timings ours;
    for (int run = 0; run < kPasteRuns; ++run) {
        clearDocument(editor);
        ours.time([&] {
            editor.paste();
            watch.repaint();
        });
    }
    if (watch.missed())
        m_table.addWarning(u"the pasted text was not painted"_qs);
    if (editor.Text() != m_page1.text)
        m_table.addWarning(
            u"the pasted text differs from the copied one (%1 of %2 characters)"_qs.arg(
                QString::number(editor.TextLength()), QString::number(m_page1.text.size())));
    m_table.add({ u"paste() of RTF + text, empty editor, painted"_qs,
                  m_page1.label,
                  timing(ours),
                  u"<= 200 ms"_qs,
                  {},
                  {},
                  verdict(ours.median() <= kPasteGoalMs) });
}

void Measurements::configurePeer(QsciScintilla &peer) const
{
    const RichTextFont font = m_form->RichTextBox1->Font();
    peer.setUtf8(true);
    peer.SendScintilla(QsciScintillaBase::SCI_SETMARGINS, 0L);
    peer.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT,
                       font.Name.toUtf8().constData());
    peer.SendScintilla(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL,
                       QsciScintillaBase::STYLE_DEFAULT,
                       long(qRound(font.Size * int(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER))));
    peer.resize(m_form->RichTextBox1->size());
    peer.show();
    if (!QTest::qWaitForWindowExposed(&peer))
        qFatal("zelk_bench: the QScintilla editor it is compared with was never shown");
    QCoreApplication::processEvents();
}

void Measurements::keyPresses(const Page &page, const std::array<double, 3> &goalsMs)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    loadAndRecolor(page);
    QsciScintilla peer;
    configurePeer(peer);
    peer.SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    peer.setText(page.text);

    const QString places[] = { u"start"_qs, u"middle"_qs, u"end"_qs };
    QStringList ownWork;
    bool missedByTheWidget = false;
    for (int i = 0; i < 3; ++i) {
        const int length = editor.TextLength();
        const KeyResult result = keyPressesAt(peer, i == 0 ? 0 : i == 1 ? length / 2 : length);
        const double goal = goalsMs[i];
        m_table.add({ u"key press + coloring + paint, caret at "_qs + places[i], page.label,
                      timing(result.ours), goal > 0 ? u"<= %1 ms"_qs.arg(goal) : u"-"_qs,
                      timing(result.peer), ratio(result.ours, result.peer),
                      goal > 0 ? verdict(result.ours.median() <= goal) : u"info"_qs });
        ownWork << u"%1 %2"_qs.arg(places[i],
                                   milliseconds(result.ours.median() - result.peer.median()));
        missedByTheWidget |= goal > 0 && result.ours.median() > goal
            && result.ours.median() <= result.peer.median() * kSameAsPeer;
    }
    m_table.addNote(u"peer: a plain QsciScintilla with the same text and caret; ours - peer: "_qs
                    + ownWork.join(u", "));
    if (missedByTheWidget)
        m_table.addNote(
            u"missed by the widget itself (the plain one takes as long); profiled: QScintilla's "
            "accessibility counts characters from the start of the text on each insertion "
            "and on each paint (SCN_UPDATEUI), and near the start painting the viewport "
            "(line layout, text shaping) is most of the time"_qs);
}

Measurements::KeyResult Measurements::keyPressesAt(QsciScintilla &peer, int position)
{
    RichTextBox &editor = *m_form->RichTextBox1;
    editor.setSelStart(position);
    peer.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                       editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    QCoreApplication::processEvents();

    // The same key to both editors in turn; text and tag characters
    // alternate, a tag character last.
    PaintWatch oursPainted(editor);
    PaintWatch peerPainted(peer);
    KeyResult result;
    for (int press = 0; press < kKeyPresses; ++press) {
        const char key = press % 2 ? '<' : 'a';
        result.ours.time([&] {
            QTest::keyClick(&editor, key);
            oursPainted.paintPending();
        });
        QCoreApplication::processEvents();
        result.peer.time([&] {
            QTest::keyClick(&peer, key);
            peerPainted.paintPending();
        });
        QCoreApplication::processEvents();
    }
    if (oursPainted.missed() || peerPainted.missed())
        m_table.addWarning(u"a key press was not painted"_qs);

    const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const auto charAt = [&](long at) {
        return editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, at);
    };
    if (charAt(caret - 1) != '<' || styleAt(editor, caret - 1) != 1 || charAt(caret - 2) != 'a'
        || styleAt(editor, caret - 2) != 0)
        m_table.addWarning(u"typed characters did not take their colors"_qs);
    return result;
}
