#pragma once

#include "Vectorization/matrix.h"

namespace quvira
{
// Fails under `function` at (`file`, `line`) unless `rho` is a correlation: a unit diagonal, entries in [-1, 1]
// (NaN is not), symmetric, and no eigenvalue below zero beyond rounding. `what` names the matrix in the message.
void check_correlation(matrix<double> const& rho, char const* function, char const* file, int line,
                       char const* what);

// The lower-triangular factor L (L L' = rho, zeros above the diagonal) of a correlation that is positive
// semi-definite but singular, which the plain Cholesky factor refuses: a factor perfectly correlated with
// earlier ones (an FX rate moving with a rate, correlation +-1) leaves a zero pivot and gets a zero column, so
// that its normals are exactly those the earlier factors give it. A pivot within the rounding that
// check_correlation allows (rows x 1e-12) counts as zero, and the rest of its column must then be as small.
// Reads the lower triangle of `rho` and writes `factor` (N x N). Fails under `function` at (`file`, `line`)
// with "correlation matrix is bad! " and what is wrong when `rho` is not semi-definite (a pivot below zero, or
// a zero pivot whose column is not), naming the factors.
void semidefinite_correlation_factor(matrix<double> const& rho, matrix<double>& factor, char const* function,
                                     char const* file, int line);
}  // namespace quvira
