#pragma once

#include <cmath>


namespace quvira::simulation_test
{
// Mean of the values over the paths and its standard error.
struct estimate
{
    double mean, error;
};

template <typename Values>
estimate sample(Values const& x)
{
    double sum = 0, squares = 0;
    for (double v : x)
    {
        sum += v;
        squares += v * v;
    }
    double const n = double(x.size()), mean = sum / n;
    return {mean, std::sqrt((squares / n - mean * mean) / n)};
}
}  // namespace quvira::simulation_test
