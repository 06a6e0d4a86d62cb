#pragma once

#include <QList>
#include <vector>

// Cuts long runs of one style into the short pieces that Scintilla measures
// once: a piece ends after a space or an ideographic comma or full stop, so
// that repeated words and sentences make the same pieces wherever they
// stand, and at the latest after kPieceBytes and the rest of the character
// there. Every second piece of a run takes the twin style. The long runs,
// and where a piece may end, are found for the whole text at once, sixteen
// bytes at a time.
class TwinPieces
{
public:
    static constexpr long kPieceBytes = 24;

    // [start, end) of styles, all of the text or the tag style.
    struct Run
    {
        long start;
        long end;
    };
    // The runs of the text or the tag style longer than a piece.
    static QList<Run> longRuns(const char *styles, long length);

    TwinPieces(const uchar *text, long length);

    // Gives every second piece of the run its style's twin.
    void cutRun(char *styles, Run run) const;

    // Whether the piece that starts at piece ends after the byte at end - 1.
    static bool endsPiece(const uchar *bytes, long end, long piece);

private:
    long pieceEnd(long piece, long runEnd) const;
    quint64 breaksFrom(long position) const;
    void findBreaks();

    const uchar *m_text;
    long m_length;
    // Bit i of word i / 64: a piece may end after byte i.
    std::vector<quint64> m_breaks;
};
