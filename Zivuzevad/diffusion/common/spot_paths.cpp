/*
 * Computes per-path spot values for the equity and FX views from the log-state row, and rescales
 * query results by those spots. Both passes build each exponent in the output buffer and then
 * apply the vector exp in place.
 */
#include "Zivuzevad/diffusion/common/spot_paths.h"

#include "Vectorization/size_check.h"
#include "Vectorization/vector_math.h"

namespace quvira::spot_paths
{
void store(matrix<double>& spots, matrix<double> const& states, vector<double> const& add,
           vector<double> const* subtract)
{
    size_t const paths = states.columns();
    // Every size is checked before anything is written, so a mismatch leaves `spots` untouched.
    details::check_sizes(add.size(), spots.columns(), details::compound_assignment_check_line);
    if (subtract != nullptr)
        details::check_sizes(subtract->size(), spots.columns(), details::compound_assignment_check_line);
    details::check_sizes(paths, spots.columns(), details::compound_assignment_check_line);
    if (paths == 0)
        return;
    // Only the first row of `spots` and of `states` is touched. With row-major storage, the first
    // `paths` elements are row 0.
    double*       y = spots.data();
    double const* x = states.data();
    double const* a = add.data();
    if (subtract == nullptr)
        for (size_t p = 0; p < paths; ++p)
            y[p] = x[p] + a[p];
    else
    {
        double const* s = subtract->data();
        for (size_t p = 0; p < paths; ++p)
            y[p] = (x[p] - s[p]) + a[p];
    }
    vector_math::exp(y, y, paths);
}

void check_outputs(vector<double> const& out, matrix<double> const& spots)
{
    details::check_sizes(out.size(), spots.columns(), details::compound_assignment_check_line);
}

void scale(vector<double>& out, matrix<double> const& spots, vector<double> const* plus)
{
    // The path count comes from `out`, and `plus` and `spots` are read for that many elements.
    size_t const paths = out.size();
    double*      y     = out.data();
    if (plus == nullptr)
        for (size_t p = 0; p < paths; ++p)
            y[p] = -y[p];
    else
    {
        double const* f = plus->data();
        for (size_t p = 0; p < paths; ++p)
            y[p] = f[p] - y[p];
    }
    // For example, with out[p] = 0.1, `plus` null and a spot of 50, the result is exp(-0.1) × 50 ≈
    // 45.24.
    vector_math::exp(y, y, paths);
    double const* s = spots.data();
    for (size_t p = 0; p < paths; ++p)
        y[p] *= s[p];
}
}  // namespace quvira::spot_paths
