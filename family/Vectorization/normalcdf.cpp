#include "Vectorization/normalcdf.h"

#include <cmath>

namespace quvira
{
double normalcdf(double x) noexcept
{
    return 0.5 * std::erfc(-x * 0.70710678118654752440);
}

void normalcdf(double const* in, double* out, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = normalcdf(in[i]);
}
}  // namespace quvira
