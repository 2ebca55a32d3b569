#pragma once

#include <cstddef>

#include "Zivuzevad/models/model_checks.h"

namespace quvira::extended_cir
{
inline constexpr char const* model_file = "Zivuzevad/models/model_extended_cir";

// The step's laws work on chunks of at most this many paths, in stack temporaries.
inline constexpr size_t step_chunk = 256;

// The new states x[j] = y1 - s1 of n paths from the non-centralities lambda (scratch) and the normals z,
// y1 / c having the mean lambda + d and the variance 2 (d + 2 lambda) of the non-central chi-square law
// with d degrees of freedom.
// The shifted square (u z + sqrt(lambda))^2 + d - u^2: square roots only, and never negative for d >= 1.
void shifted_square(size_t n, double* lambda, double const* z, double d, double c, double s1, double* x);
// Andersen's quadratic-exponential law, never negative: a (b + z)^2 where variance / mean^2 <= 1.5, else
// zero with probability p and exponential beyond, driven by U = Phi(z).
void quadratic_exponential(size_t n, double* lambda, double const* z, double d, double c, double s1, double* x);
}  // namespace quvira::extended_cir
