#pragma once

#include "Vectorization/matrix.h"
#include "Vectorization/vector.h"

// The per-path arithmetic of the equity and FX spot views, through the vector exp.
namespace quvira::spot_paths
{
// spots(0, p) = exp(states(0, p) + add[p] - subtract[p]) (no subtraction when `subtract` is null). Both
// lists hold one element per path (the shared size check).
void store(matrix<double>& spots, matrix<double> const& states, vector<double> const& add,
           vector<double> const* subtract);

// out[p] = spots(0, p) exp(plus[p] - out[p]) (plus taken as 0 when null).
void scale(vector<double>& out, matrix<double> const& spots, vector<double> const* plus);

// The shared size check of `out` against the number of paths.
void check_outputs(vector<double> const& out, matrix<double> const& spots);
}  // namespace quvira::spot_paths
