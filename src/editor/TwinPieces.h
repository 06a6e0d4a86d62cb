#pragma once

#include <QtGlobal>
#include <vector>

// Cuts long runs of the text and the tag style into the short pieces that
// Scintilla measures once: a piece ends after a space or an ideographic comma
// or full stop, so that repeated words and sentences make the same pieces
// wherever they stand, between two characters that are drawn alone (ASCII,
// kana, ideographs: then the pieces repeat whatever the text), and at the
// latest after kPieceBytes and the rest of the character there. Every second
// piece of a run takes the style's twin. The long runs, and where a piece may
// end, are found from bit masks, sixteen bytes at a time where SSE2 is there.
class TwinPieces
{
public:
    static constexpr long kPieceBytes = 24;

    // Cuts the runs of styles, the styles of the bytes of text, that are
    // longer than a piece.
    static void cut(const uchar *text, char *styles, long length);

    // Cuts the styles of a short inserted text, whose runs of the text or the
    // tag style are the base styles, at its characters' bounds into pieces
    // that neither join the piece before it, of style before, nor the one
    // after it, of style after (-1 for none): the text beside keeps its own.
    static void cutInserted(const uchar *text, char *styles, long length, int before, int after);

    // Styles that cut() gave a range on its own start each run with the base
    // style: where the first or the last run would join the piece beside the
    // range, of style before or after (-1 for none), it turns to the other
    // twin; the text beside keeps its own.
    static void keepApart(const uchar *text, char *styles, long length, int before, int after);

    // Whether the piece that starts at piece ends after the byte at end - 1,
    // of length bytes.
    static bool endsPiece(const uchar *bytes, long end, long piece, long length);

private:
    TwinPieces(const uchar *text, char *styles, long length);

    void findChanges();
    void findBreaks();
    void findChangesOneByOne(long from, long to);
    quint64 sameForAPiece(std::size_t word) const;
    long nextChange(long from) const;
    void cutLongRuns();
    void cutRun(long start, long end);
    static void cutInsertedRun(const uchar *text, char *styles, long start, long end, int before,
                               int after);

    const uchar *m_text;
    char *m_styles;
    long m_length;
    // Bit i of word i / 64 for byte i, with a word more than the bytes need,
    // so that the 64 bits from any position can be read: the style is
    // another than the byte before's, or there is no byte;
    std::vector<quint64> m_changes;
    // a piece may end after the byte;
    std::vector<quint64> m_breaks;
    // the byte continues a UTF-8 character.
    std::vector<quint64> m_continuations;
};
