#pragma once

#include <QtGlobal>

// SSE2 is part of every x86-64 processor; elsewhere the bytes go one by one.
#if defined(__SSE2__) || defined(_M_X64)
#define ZELK_SSE2 1
#include <emmintrin.h>

// The 16 bytes at bytes, aligned or not.
inline __m128i loadBytes(const void *bytes)
{
    return _mm_loadu_si128(static_cast<const __m128i *>(bytes));
}

// Bit i: the top bit of byte i, as a comparison sets it.
inline quint64 bitsOf(__m128i bytes)
{
    return uint(_mm_movemask_epi8(bytes));
}
#endif
