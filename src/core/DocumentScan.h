#pragma once

#include "DocumentCodec.h"

#include <QByteArrayView>
#include <QString>

// Decides a document's encoding in one pass over its bytes while they are
// read, and refuses the document at its first fault: a NUL character of its
// encoding, or, without a mark, the first byte that can be neither UTF-8
// nor code page 932. It decides as DocumentCodec::detect() does and refuses
// what DocumentCodec::decode() refuses, with the same messages; a file is
// refused without reading it to its end. Once the bytes can be no UTF-8,
// it decodes the code page 932 as it goes: the pass that checks them.
class DocumentScan
{
public:
    struct Document
    {
        DocumentCodec::Encoding encoding;
        QByteArray utf8;
    };

    // expectedSize: what the file says it holds, room for its text.
    explicit DocumentScan(QString source, qint64 expectedSize = 0);

    // bytes: all of the file read so far, whose start never changes. Throws
    // AppError at a fault.
    void extend(QByteArrayView bytes);
    // After the last piece: the encoding and the text of the whole, or
    // AppError for a character cut off at the end or code page 932 that
    // fails. Text that is its own UTF-8 is bytes itself.
    Document finish(QByteArray bytes);

private:
    enum class Mode { Unknown, Either, Utf8Bom, Utf16LE, Utf16BE };

    // UTF-8 as QByteArray::isValidUtf8() takes it: no overlong forms,
    // surrogates or code points above U+10FFFF.
    struct Utf8State
    {
        bool valid = true;
        int pending = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        void add(uchar byte);
    };

    void decideMode(QByteArrayView bytes);
    void scanEither(QByteArrayView bytes);
    // Once the bytes can be no UTF-8: decodes from where the text stands.
    void scanCp932(QByteArrayView bytes);
    void scanUtf8Bom(QByteArrayView bytes);
    void scanUtf16(QByteArrayView bytes);
    [[noreturn]] void refuseBinary(QByteArrayView bytes, qsizetype offset) const;

    QString m_source;
    Mode m_mode = Mode::Unknown;
    qsizetype m_scanned = 0;
    Utf8State m_utf8;
    bool m_nonAscii = false;
    // Code page 932: the offset of a lead byte waiting for its trail, and
    // of the first byte that starts no character.
    qsizetype m_lead = -1;
    qsizetype m_cp932Bad = -1;
    // The code page 932 text, up to the byte it stands for.
    QByteArray m_text;
    qsizetype m_decoded = 0;
    // UTF-16: a high surrogate waiting for its low half.
    bool m_highSurrogate = false;
};
