#pragma once

#include <QtGlobal>

// Code page 932 as compiled-in data, written by tools/gen-cp932-table.py.
namespace Cp932Table {

// Marks a byte sequence or a character that has no counterpart.
constexpr char16_t kUnmapped = 0xFFFF;

constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFC;
constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;

// The character of each single byte; kUnmapped for the lead bytes.
extern const char16_t kSingleByte[256];
// The character of each pair: lead bytes 0x81-0x9F then 0xE0-0xFC, each
// over the trail bytes 0x40-0xFC.
extern const char16_t kDoubleByte[60 * kTrailCount];
// The code of each BMP character: kPages[kPageIndex[ch >> 8] * 256 + (ch & 0xFF)].
extern const quint8 kPageIndex[256];
extern const quint16 kPages[];

} // namespace Cp932Table
