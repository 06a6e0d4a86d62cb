#pragma once

#include "Timings.h"

#include <QString>

// The text of the benchmark table's cells.
namespace Cells {

inline QString milliseconds(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : 1);
}

// min / median / max
inline QString timing(const Timings &timings)
{
    if (timings.isEmpty())
        return u"n/a"_qs;
    return u"%1 / %2 / %3"_qs.arg(milliseconds(timings.min()), milliseconds(timings.median()),
                                  milliseconds(timings.max()));
}

inline QString verdict(bool met)
{
    return met ? u"ok"_qs : u"MISSED"_qs;
}

// Of the medians.
inline QString ratio(const Timings &ours, const Timings &peer)
{
    if (ours.isEmpty() || peer.isEmpty())
        return {};
    return QString::number(ours.median() / peer.median(), 'f', 2);
}

} // namespace Cells
