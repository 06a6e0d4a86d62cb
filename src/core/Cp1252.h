#pragma once

#include <QString>

// Code page 1252 (Windows Western), the code page of most RTF that Western
// word processors write. Built in, so that it reads the same with or
// without ICU.
class Cp1252
{
public:
    // Every byte is a character: 0x80-0x9F as Windows defines them (the
    // five it leaves undefined as the C1 control of the same number, as
    // Windows reads them), the rest as Latin-1.
    static QString decode(QByteArrayView bytes);
};
