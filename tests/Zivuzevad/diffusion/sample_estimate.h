#pragma once

#include <cmath>
#include <cstddef>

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

// The same for x less beta times a control of mean 0 on the same paths, beta the regression coefficient of x on it.
template <typename Values>
estimate controlled_sample(Values x, Values const& control)
{
    double const n = double(x.size());
    double       sc = 0, sx = 0, scx = 0, scc = 0;
    for (size_t p = 0; p < x.size(); ++p)
    {
        sc += control[p], sx += x[p], scx += control[p] * x[p], scc += control[p] * control[p];
    }
    double const beta = (scx - sc * sx / n) / (scc - sc * sc / n);
    for (size_t p = 0; p < x.size(); ++p)
        x[p] -= beta * control[p];
    return sample(x);
}
}  // namespace quvira::simulation_test
