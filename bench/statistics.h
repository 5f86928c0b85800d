#pragma once

#include <algorithm>
#include <vector>

// The middle of the runs (the mean of the middle two for an even count), so that one run
// disturbed by the machine does not move the figure; 0 for no runs.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
