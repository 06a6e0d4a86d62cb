#include "Cp1252.h"

namespace {

constexpr char16_t kRow80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char16_t toUnicode(uchar byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kRow80[byte - 0x80] : char16_t(byte);
}

} // namespace

QString Cp1252::decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *next = reinterpret_cast<char16_t *>(out.data());
    for (const char c : bytes)
        *next++ = toUnicode(uchar(c));
    return out;
}
