#pragma once

#include "Vectorization/matrix.h"

namespace quvira
{
// Fails under `function` at (`file`, `line`) unless `rho` is a correlation: a unit diagonal, entries in [-1, 1]
// (NaN is not), symmetric, and no eigenvalue below zero beyond rounding. `what` names the matrix in the message.
void check_correlation(matrix<double> const& rho, char const* function, char const* file, int line,
                       char const* what);
}  // namespace quvira
