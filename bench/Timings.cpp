#include "Timings.h"

#include <QElapsedTimer>
#include <algorithm>

void Timings::time(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    m_milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
}

double Timings::median() const
{
    if (m_milliseconds.empty())
        return 0;
    std::vector<double> sorted = m_milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Timings::min() const
{
    return m_milliseconds.empty() ? 0
                                  : *std::min_element(m_milliseconds.begin(), m_milliseconds.end());
}

double Timings::max() const
{
    return m_milliseconds.empty() ? 0
                                  : *std::max_element(m_milliseconds.begin(), m_milliseconds.end());
}
