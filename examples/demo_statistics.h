#pragma once

#include <cmath>

// (mean - expected) / standard error of the mean of the values of x.
template <typename Values>
double error_in_standard_errors(Values const& x, double expected)
{
    double sum = 0, squares = 0;
    for (double v : x)
    {
        sum += v;
        squares += v * v;
    }
    double const n = double(x.size()), mean = sum / n;
    return (mean - expected) / std::sqrt((squares / n - mean * mean) / n);
}
