#pragma once

#include "Color.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>
#include <Qsci/qsciscintillabase.h>

// Scintilla's messages as calls that say what they do, for the editor's
// parts, its tests and the bench; inline, so that a call costs what the raw
// message costs. Positions count bytes of the UTF-8 text; Scintilla's gap is
// closed for a pointer into the text, which stays valid until the next edit.
class ScintillaCalls
{
public:
    using Base = QsciScintillaBase;

    explicit ScintillaCalls(const QsciScintillaBase &editor)
        : m_editor(editor)
    {
    }

    // The text
    long length() const { return send(Base::SCI_GETLENGTH); }
    const char *characterPointer() const
    {
        return reinterpret_cast<const char *>(send(Base::SCI_GETCHARACTERPOINTER));
    }
    const char *rangePointer(long start, long length) const
    {
        return reinterpret_cast<const char *>(send(Base::SCI_GETRANGEPOINTER, start, length));
    }
    // Where the gap lies: a range pointer over it moves text to close it.
    long gapPosition() const { return send(Base::SCI_GETGAPPOSITION); }
    char charAt(long position) const { return char(send(Base::SCI_GETCHARAT, position)); }
    long positionAfter(long position) const { return send(Base::SCI_POSITIONAFTER, position); }

    // Edits
    void clearAll() const { send(Base::SCI_CLEARALL); }
    // Room for bytes of text, so that no insertion up to them grows the buffer.
    void allocate(long bytes) const { send(Base::SCI_ALLOCATE, bytes); }
    void appendText(QByteArrayView utf8) const
    {
        m_editor.SendScintilla(Base::SCI_APPENDTEXT, utf8.size(), utf8.constData());
    }
    // At the caret, by length: a NUL goes in with what follows it.
    void addText(QByteArrayView utf8) const
    {
        m_editor.SendScintilla(Base::SCI_ADDTEXT, utf8.size(), utf8.constData());
    }
    // As a C string, up to its first NUL.
    void replaceSelection(const char *utf8) const
    {
        m_editor.SendScintilla(Base::SCI_REPLACESEL, 0UL, utf8);
    }
    // Replaces [start, end) by length, a NUL included, as one edit. An
    // empty text still goes as a pointer: Scintilla aborts on a null one.
    void replaceRange(long start, long end, QByteArrayView utf8) const
    {
        send(Base::SCI_SETTARGETRANGE, start, end);
        m_editor.SendScintilla(Base::SCI_REPLACETARGET, utf8.size(),
                               utf8.isNull() ? "" : utf8.constData());
    }
    void beginUndoAction() const { send(Base::SCI_BEGINUNDOACTION); }
    void endUndoAction() const { send(Base::SCI_ENDUNDOACTION); }
    // A step of the program's own in the undo history, never merged with
    // another: undo and redo reach it with an SC_MOD_CONTAINER notice of token.
    void addUndoAction(long token) const { send(Base::SCI_ADDUNDOACTION, token, 0L); }
    void setUndoCollection(bool collect) const { send(Base::SCI_SETUNDOCOLLECTION, long(collect)); }
    void emptyUndoBuffer() const { send(Base::SCI_EMPTYUNDOBUFFER); }
    void setSavePoint() const { send(Base::SCI_SETSAVEPOINT); }
    // Which modifications Scintilla notifies (SCN_MODIFIED): 0 for none.
    long modEventMask() const { return send(Base::SCI_GETMODEVENTMASK); }
    void setModEventMask(long mask) const { send(Base::SCI_SETMODEVENTMASK, mask); }
    // SC_EOL_CRLF, SC_EOL_CR or SC_EOL_LF: what Enter inserts.
    long eolMode() const { return send(Base::SCI_GETEOLMODE); }
    void setEolMode(long mode) const { send(Base::SCI_SETEOLMODE, mode); }

    // Styles of the text
    int styleAt(long position) const { return int(send(Base::SCI_GETSTYLEAT, position) & 0xFF); }
    void setStyle(long start, long length, int style) const
    {
        send(Base::SCI_STARTSTYLING, start, 0xFFL);
        send(Base::SCI_SETSTYLING, length, long(style));
    }
    // One style byte for each byte from start.
    void setStyles(long start, const char *styles, long length) const
    {
        send(Base::SCI_STARTSTYLING, start, 0xFFL);
        m_editor.SendScintilla(Base::SCI_SETSTYLINGEX, length, styles);
    }
    // Where Scintilla takes the text to be styled up to, without styling:
    // it asks for the styles of what it shows beyond (SCN_STYLENEEDED).
    void setStyledUpTo(long position) const { send(Base::SCI_STARTSTYLING, position, 0xFFL); }
    // Two bytes a byte of [start, end), the byte and then its style, and two
    // NULs: into holds 2 * (end - start) + 2.
    void styledText(long start, long end, char *into) const
    {
        StyledRange range { start, end, into };
        m_editor.SendScintilla(Base::SCI_GETSTYLEDTEXT, 0UL, &range);
    }
    void clearDocumentStyle() const { send(Base::SCI_CLEARDOCUMENTSTYLE); }
    // Has the lexer style [start, end), end -1 for the end of the text.
    void colourise(long start, long end) const { send(Base::SCI_COLOURISE, start, end); }

    // What a style shows
    Color styleFore(int style) const { return Color(send(Base::SCI_STYLEGETFORE, style)); }
    Color styleBack(int style) const { return Color(send(Base::SCI_STYLEGETBACK, style)); }
    QByteArray styleFont(int style) const
    {
        // Scintilla writes the name's NUL too.
        QByteArray name(send(Base::SCI_STYLEGETFONT, style) + 1, Qt::Uninitialized);
        m_editor.SendScintilla(Base::SCI_STYLEGETFONT, style, name.data());
        name.chop(1);
        return name;
    }
    // In hundredths of a point.
    long styleSizeFractional(int style) const
    {
        return send(Base::SCI_STYLEGETSIZEFRACTIONAL, style);
    }
    bool styleBold(int style) const { return send(Base::SCI_STYLEGETBOLD, style) != 0; }
    bool styleItalic(int style) const { return send(Base::SCI_STYLEGETITALIC, style) != 0; }
    void setStyleFore(int style, Color color) const
    {
        send(Base::SCI_STYLESETFORE, style, long(color));
    }
    void setStyleBack(int style, Color color) const
    {
        send(Base::SCI_STYLESETBACK, style, long(color));
    }
    void setStyleFont(int style, const QByteArray &utf8Name) const
    {
        m_editor.SendScintilla(Base::SCI_STYLESETFONT, style, utf8Name.constData());
    }
    void setStyleSizeFractional(int style, long hundredths) const
    {
        send(Base::SCI_STYLESETSIZEFRACTIONAL, style, hundredths);
    }
    void setStyleBold(int style, bool bold) const
    {
        send(Base::SCI_STYLESETBOLD, style, long(bold));
    }
    void setStyleItalic(int style, bool italic) const
    {
        send(Base::SCI_STYLESETITALIC, style, long(italic));
    }
    void setStyleUnderline(int style, bool underline) const
    {
        send(Base::SCI_STYLESETUNDERLINE, style, long(underline));
    }
    // Every style as the default style.
    void styleClearAll() const { send(Base::SCI_STYLECLEARALL); }

    // Indicators, drawn over the text
    void setIndicatorStyle(int indicator, int style) const
    {
        send(Base::SCI_INDICSETSTYLE, indicator, long(style));
    }
    void setIndicatorFore(int indicator, Color color) const
    {
        send(Base::SCI_INDICSETFORE, indicator, long(color));
    }
    // The indicator that fillIndicator and clearIndicator change.
    void setIndicatorCurrent(int indicator) const
    {
        send(Base::SCI_SETINDICATORCURRENT, long(indicator));
    }
    void fillIndicator(long start, long length) const
    {
        send(Base::SCI_INDICATORFILLRANGE, start, length);
    }
    void clearIndicator(long start, long length) const
    {
        send(Base::SCI_INDICATORCLEARRANGE, start, length);
    }
    // Drawn under the text, its fill alpha-blended (0-255) over the back color.
    void setIndicatorUnder(int indicator, bool under) const
    {
        send(Base::SCI_INDICSETUNDER, indicator, long(under));
    }
    void setIndicatorAlpha(int indicator, int fill, int outline) const
    {
        send(Base::SCI_INDICSETALPHA, indicator, long(fill));
        send(Base::SCI_INDICSETOUTLINEALPHA, indicator, long(outline));
    }
    // Where the run of the indicator's value around position ends.
    long indicatorEnd(int indicator, long position) const
    {
        return send(Base::SCI_INDICATOREND, indicator, position);
    }
    long indicatorValueAt(int indicator, long position) const
    {
        return send(Base::SCI_INDICATORVALUEAT, indicator, position);
    }

    // Selection and caret
    long selectionStart() const { return send(Base::SCI_GETSELECTIONSTART); }
    long selectionEnd() const { return send(Base::SCI_GETSELECTIONEND); }
    bool selectionIsEmpty() const { return send(Base::SCI_GETSELECTIONEMPTY) != 0; }
    void setSelection(long anchor, long caret) const { send(Base::SCI_SETSEL, anchor, caret); }
    long currentPos() const { return send(Base::SCI_GETCURRENTPOS); }
    // Selects without scrolling the selection into view.
    void selectInPlace(long anchor, long caret) const
    {
        send(Base::SCI_SETANCHOR, anchor);
        send(Base::SCI_SETCURRENTPOS, caret);
    }
    // The word around position, by Scintilla's word characters.
    long wordStart(long position) const { return send(Base::SCI_WORDSTARTPOSITION, position, 1L); }
    long wordEnd(long position) const { return send(Base::SCI_WORDENDPOSITION, position, 1L); }
    // Moves the caret there, with an empty selection, and scrolls to it.
    void gotoPos(long position) const { send(Base::SCI_GOTOPOS, position); }
    void documentEnd() const { send(Base::SCI_DOCUMENTEND); }
    // The nearest position to a point of the view.
    long positionFromPoint(QPoint at) const
    {
        return send(Base::SCI_POSITIONFROMPOINT, at.x(), long(at.y()));
    }
    QPoint pointFromPosition(long position) const
    {
        return { int(send(Base::SCI_POINTXFROMPOSITION, 0UL, position)),
                 int(send(Base::SCI_POINTYFROMPOSITION, 0UL, position)) };
    }

    // Lines, and the index of their starts in UTF-16 code units
    long lineFromPosition(long position) const
    {
        return send(Base::SCI_LINEFROMPOSITION, position);
    }
    long positionFromLine(long line) const { return send(Base::SCI_POSITIONFROMLINE, line); }
    // Where the line's text ends, before its line break.
    long lineEndPosition(long line) const { return send(Base::SCI_GETLINEENDPOSITION, line); }
    // With the empty line after a last line break.
    long lineCount() const { return send(Base::SCI_GETLINECOUNT); }
    // Moves the caret to the line's start, with an empty selection, and scrolls to it.
    void gotoLine(long line) const { send(Base::SCI_GOTOLINE, line); }
    void allocateUtf16Index() const
    {
        send(Base::SCI_ALLOCATELINECHARACTERINDEX, long(Base::SC_LINECHARACTERINDEX_UTF16));
    }
    void releaseUtf16Index() const
    {
        send(Base::SCI_RELEASELINECHARACTERINDEX, long(Base::SC_LINECHARACTERINDEX_UTF16));
    }
    long lineFromUtf16Position(long units) const
    {
        return send(Base::SCI_LINEFROMINDEXPOSITION, units,
                    long(Base::SC_LINECHARACTERINDEX_UTF16));
    }
    long utf16PositionOfLine(long line) const
    {
        return send(Base::SCI_INDEXPOSITIONFROMLINE, line, long(Base::SC_LINECHARACTERINDEX_UTF16));
    }
    // The position units code units on from position; 0 where that is
    // beyond the text or inside a surrogate pair.
    long positionRelativeCodeUnits(long position, long units) const
    {
        return send(Base::SCI_POSITIONRELATIVECODEUNITS, position, units);
    }
    long countCodeUnits(long start, long end) const
    {
        return send(Base::SCI_COUNTCODEUNITS, start, end);
    }
    // Characters (code points) of [start, end), counted one by one.
    long countCharacters(long start, long end) const
    {
        return send(Base::SCI_COUNTCHARACTERS, start, end);
    }

    // The view
    long firstVisibleLine() const { return send(Base::SCI_GETFIRSTVISIBLELINE); }
    void setFirstVisibleLine(long line) const { send(Base::SCI_SETFIRSTVISIBLELINE, line); }
    long linesOnScreen() const { return send(Base::SCI_LINESONSCREEN); }
    // Scrolls primary into view, and secondary too where the view can hold both.
    void scrollRange(long secondary, long primary) const
    {
        send(Base::SCI_SCROLLRANGE, secondary, primary);
    }
    long xOffset() const { return send(Base::SCI_GETXOFFSET); }
    void setXOffset(long pixels) const { send(Base::SCI_SETXOFFSET, pixels); }
    void setMarginCount(long margins) const { send(Base::SCI_SETMARGINS, margins); }
    void setCaretFore(Color color) const { send(Base::SCI_SETCARETFORE, long(color)); }
    // No lexer: only the program styles the text.
    void setContainerLexer() const { send(Base::SCI_SETLEXER, long(Base::SCLEX_CONTAINER)); }
    void setScrollWidth(long pixels) const { send(Base::SCI_SETSCROLLWIDTH, pixels); }
    void setScrollWidthTracking(bool track) const
    {
        send(Base::SCI_SETSCROLLWIDTHTRACKING, long(track));
    }
    void setPositionCache(long entries) const { send(Base::SCI_SETPOSITIONCACHE, entries); }

private:
    // Scintilla's Sci_TextRange; its positions are longs.
    struct StyledRange
    {
        long cpMin;
        long cpMax;
        char *text;
    };

    long send(unsigned int message) const { return m_editor.SendScintilla(message); }
    long send(unsigned int message, long wParam) const
    {
        return m_editor.SendScintilla(message, wParam);
    }
    long send(unsigned int message, long wParam, long lParam) const
    {
        return m_editor.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
    }

    const QsciScintillaBase &m_editor;
};
