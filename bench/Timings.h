#pragma once

#include <functional>
#include <vector>

// The times of several runs of one piece of work, in milliseconds.
class Timings
{
public:
    // Runs work runs times, timing only work; between, when given, runs
    // untimed before each run to put things back as the work expects them.
    static Timings measure(int runs, const std::function<void()> &work,
                           const std::function<void()> &between = {});

    void add(double milliseconds) { m_milliseconds.push_back(milliseconds); }
    double median() const;
    double min() const;

private:
    std::vector<double> m_milliseconds;
};
