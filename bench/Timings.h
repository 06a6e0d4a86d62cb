#pragma once

#include <functional>
#include <vector>

// The times of several runs of one piece of work, in milliseconds.
class Timings
{
public:
    // Runs work once and adds its time.
    void time(const std::function<void()> &work);
    void add(double milliseconds) { m_milliseconds.push_back(milliseconds); }

    bool isEmpty() const { return m_milliseconds.empty(); }
    const std::vector<double> &values() const { return m_milliseconds; }
    double median() const;
    double min() const;
    double max() const;

private:
    std::vector<double> m_milliseconds;
};
