#pragma once

#include "Color.h"
#include "DocumentCodec.h"
#include "RichTextFont.h"
#include "RtfReader.h"

#include <QHash>
#include <Qsci/qsciscintilla.h>
#include <array>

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
    // Styles the characters of [start, end) with the colors colorOf
    // (Color(char32_t)) gives, in one pass and one hand-over to Scintilla;
    // colorOf is asked once for each ASCII character it meets, so it must
    // depend on the character alone. Once every style number is taken,
    // further colors show in the text color.
    template<typename ColorOf> void restyleRange(int start, int end, const ColorOf &colorOf);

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

    struct StyledRange
    {
        long start = 0;
        long length = 0;
        const uchar *bytes = nullptr;
    };
    StyledRange styledRange(int start, int end) const;
    // Hands styles over from start in one piece, each long run of the text
    // or tag style cut into short pieces that alternate with its twin.
    void applyStyles(long start, QByteArray styles);
    void ensureLineIndex() const;
    static char32_t decodeUtf8(const uchar *bytes, long available, int &length);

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
    // Scintilla's UTF-16 line index, allocated when a position first needs it.
    mutable bool m_lineIndex = false;
    // The text's length in UTF-16 code units while there is no index; -1 when unknown.
    mutable long m_codeUnits = -1;
};

inline char32_t RichTextBox::decodeUtf8(const uchar *bytes, long available, int &length)
{
    const uchar lead = bytes[0];
    char32_t ch;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead >= 0xF0) {
        length = 4;
        ch = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        ch = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        ch = lead & 0x1F;
    } else {
        length = 1;
        return QChar::ReplacementCharacter;
    }
    length = int(std::min<long>(length, available));
    for (int i = 1; i < length; ++i)
        ch = ch << 6 | (bytes[i] & 0x3F);
    return ch;
}

template<typename ColorOf>
void RichTextBox::restyleRange(int start, int end, const ColorOf &colorOf)
{
    const StyledRange range = styledRange(start, end);
    if (range.length <= 0)
        return;
    // Most of a page is ASCII: its styles come from a table filled as it goes.
    std::array<int, 0x80> asciiStyles;
    asciiStyles.fill(-1);
    QByteArray styles(range.length, Qt::Uninitialized);
    char *out = styles.data();
    Color lastColor = m_textColor;
    int lastStyle = 0;
    for (long i = 0; i < range.length;) {
        const uchar lead = range.bytes[i];
        if (lead < 0x80) {
            int &style = asciiStyles[lead];
            if (style < 0)
                style = styleFor(colorOf(char32_t(lead)));
            out[i++] = char(style);
            continue;
        }
        int characterLength;
        const Color color = colorOf(decodeUtf8(range.bytes + i, range.length - i, characterLength));
        if (color != lastColor)
            lastStyle = styleFor(lastColor = color);
        for (const long next = i + characterLength; i < next; ++i)
            out[i] = char(lastStyle);
    }
    applyStyles(range.start, std::move(styles));
}
