#pragma once

#include "Color.h"
#include "DocumentCodec.h"
#include "RichTextFont.h"
#include "RtfReader.h"

#include <QHash>
#include <Qsci/qsciscintilla.h>
#include <functional>

// The editor pane: a Scintilla editor in UTF-8 without a lexer, so that
// only our code styles the text. Each character carries a style, and each
// style one color: style 0 the text color, style 1 the tag color, further
// ones allocated on first use. Positions count UTF-16 code units, as
// QString does; a position inside a surrogate pair stands for the start of
// the pair, except at the end of a selection, where it takes in the pair.
class RichTextBox : public QsciScintilla
{
    Q_OBJECT

public:
    explicit RichTextBox(QWidget *parent = nullptr);

    QString Text() const;
    int TextLength() const;

    int SelStart() const;
    void setSelStart(int start);
    void setSelLength(int length);
    QString SelText() const;

    void setStyleColors(Color text, Color tag);
    // Restyles a non-empty selection; in every case it is also the color
    // that the next inserted text takes.
    void setSelColor(Color color);
    // Styles the characters of [start, end) with the colors colorOf gives,
    // in one pass and one hand-over to Scintilla. Once every style number is
    // taken, further colors show in the text color.
    void restyleRange(int start, int end, const std::function<Color(char32_t)> &colorOf);

    RichTextFont Font() const { return m_font; }
    void setFont(const RichTextFont &font);

    Color BackColor() const { return m_backColor; }
    void setBackColor(Color color);

    // Plain text only. Throw AppError; a failed load or save leaves the
    // document and the file as they were. A loaded document is saved in its
    // own encoding; a new one in the charset its page declares, else in
    // code page 932.
    void LoadFile(const QString &path);
    void SaveFile(const QString &path);
    // Writes the text to scratchPath and loads it back, so every color and
    // font run is gone; the text, its encoding and line ending stay.
    void ReloadThrough(const QString &scratchPath);
    // The encoding the next SaveFile writes.
    DocumentCodec::Encoding encoding() const;

    void Move(int leftTwips, int topTwips, int widthTwips, int heightTwips);

    // VK_PROCESSKEY: the key code Windows reports while an input method composes.
    static constexpr int kImeProcessKey = 229;

public slots:
    void paste() override;

signals:
    // Before the widget handles the key: its Windows virtual-key code
    // (kImeProcessKey while an input method composes) and 1 Shift, 2 Ctrl, 4 Alt.
    void KeyDown(int keyCode, int shift);
    // Before the character goes in: its code page 932 code (lead byte * 256
    // + trail byte for a double-byte one), its Unicode value when code page
    // 932 cannot hold it, or a control code (Enter 13, Ctrl+V 22, ...).
    void KeyPress(int keyAscii);
    // Text was inserted or deleted, or LoadFile replaced it; style changes
    // are no edits.
    void Change();
    // Undo or redo put text back without its styles: [start, end) needs
    // restyling.
    void textRestored(int start, int end);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    struct ByteRange
    {
        long start = -1;
        long end = -1;
        void insert(long position, long length);
        void remove(long position, long length);
    };

    // What a style shows: a color in the editor font, or, for pasted rich
    // text, a color in the run's own font, size and weight.
    struct StyleKey
    {
        Color color = 0;
        std::optional<RtfCharFormat> pasted;

        bool operator==(const StyleKey &) const = default;
        friend size_t qHash(const StyleKey &key, size_t seed = 0)
        {
            if (!key.pasted)
                return qHashMulti(seed, key.color);
            const RtfCharFormat &f = *key.pasted;
            return qHashMulti(seed, key.color, f.fontName, f.halfPoints, f.bold, f.italic,
                              f.underline);
        }
    };

    void onModified(int position, int modificationType, const char *text, int length);
    void insertPlainText(const QString &text);
    void insertRuns(const QList<RtfRun> &runs);
    void appendInSlices(QByteArrayView utf8);
    void typeCharacters(QKeyEvent *event);

    long bytePosition(int position, bool takeInPair = false) const;
    int codeUnitPosition(long bytePosition) const;
    void styleBytes(long start, long length, int style);
    int styleFor(Color color);
    int styleFor(const RtfCharFormat &format);
    int allocateStyle(const StyleKey &key);
    void applyFont();
    void applyFontTo(int style);
    void applyKeyFont(const StyleKey &key, int style);
    void applyStrikethrough(long start, long length);
    void applyLineEnding(DocumentCodec::LineEnding ending);
    QString lineEnding() const;
    QString withLineEnding(QString text) const;
    DocumentCodec::Encoding encodingFor(QStringView text) const;
    void writeFile(const QString &path, QStringView text, DocumentCodec::Encoding encoding) const;

    Color m_textColor = 0;
    Color m_tagColor = 0;
    Color m_backColor = 0xFFFFFF;
    QHash<StyleKey, int> m_allocatedStyles;
    int m_insertionStyle = 0;
    RichTextFont m_font;
    // None for a new document, never loaded or saved.
    std::optional<DocumentCodec::Encoding> m_encoding;
    bool m_loading = false;
    bool m_pastingRichText = false;
    bool m_inInputMethod = false;
    ByteRange m_restored;
};
