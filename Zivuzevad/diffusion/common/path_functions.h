#pragma once

#include <cstddef>

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

// Per-path loops shared by the rate and credit diffusions.
namespace quvira::diffusion_paths
{
// out[p] = exp(c - states(row, p)) for every path p, through the vector exp. `out` must hold one element
// per column of `states` (the shared size check fails otherwise, before anything is written). Exported:
// the curve-relative diffusions' slots are templates that callers may instantiate.
ZIVUZEVAD_EXPORT void exp_of_shifted_row(vector<double>& out, double c, matrix<double> const& states, size_t row);
}  // namespace quvira::diffusion_paths
