#pragma once

#include <cstddef>

namespace quvira
{
// The quantile of the standard normal distribution: x with N(x) = p, by Wichura's algorithm AS 241
// (PPND16), within a few ulps of the exact value. -infinity at 0, +infinity at 1, NaN outside [0, 1] or
// for NaN.
double inverse_normal_cdf(double p) noexcept;

// The same over n values; `out` may be `in`. The central region and the tails run in vector registers
// (AVX-512 or AVX2 when the vector math layer runs on them), the tails' logarithm in SLEEF's on AVX-512
// and in the C library's otherwise, where it is the faster. So scalar and AVX2 results are those of the
// one-value form bit for bit; AVX-512 ones may differ from them by an ulp or so.
void inverse_normal_cdf(double const* in, double* out, size_t n) noexcept;
}  // namespace quvira
