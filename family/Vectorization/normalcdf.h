#pragma once

#include <cstddef>

namespace quvira
{
// The standard normal distribution function, 0.5 erfc(-x / sqrt(2)): accurate relative values far
// into the lower tail (where 1 - Q(-x) would cancel). Defined out of line so that a call with a constant
// argument is not folded at compile time into a value the run-time erfc need not give: the scalar and
// the vector forms agree to the bit.
double normalcdf(double x) noexcept;

// normalcdf of n values; `out` may be `in`.
void normalcdf(double const* in, double* out, size_t n) noexcept;
}  // namespace quvira
