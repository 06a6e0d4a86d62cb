#pragma once

#include <functional>
#include <vector>

// The times of several runs of one piece of work, in milliseconds.
class Timings
{
public:
    // Runs work once and adds its time.
    void time(const std::function<void()> &work);

    double median() const;
    double min() const;

private:
    std::vector<double> m_milliseconds;
};
