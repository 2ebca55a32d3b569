#pragma once

#include "Vectorization/matrix.h"

namespace quvira
{
// Fails under `function` at (`file`, `line`) unless every entry of `values` is a finite number; the
// message names `what` and the entry's (row, column).
void check_finite(matrix<double> const& values, char const* function, char const* file, int line, char const* what);
}  // namespace quvira
