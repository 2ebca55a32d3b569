/*
 * Holds the per-path exponential that turns a state row into curve-relative discount factors or
 * survival probabilities, and the shared failure raised when a diffusion is given null model
 * parameters.
 */
#include "Zivuzevad/diffusion/common/path_functions.h"

#include "Zivuzevad/diffusion/common/model_diffusion.h"

#include "Core/check.h"
#include "Vectorization/size_check.h"
#include "Vectorization/vector_math.h"

namespace quvira::diffusion_paths
{
void exp_of_shifted_row(vector<double>& out, double c, matrix<double> const& states, size_t row)
{
    size_t const paths = states.columns();
    details::check_sizes(paths, out.size(), details::compound_assignment_check_line);
    // With no paths there is nothing to write, and no data pointer is taken from empty storage.
    if (paths == 0)
        return;
    double const* x = states.row(row).data();
    double*       y = out.data();
    for (size_t p = 0; p < paths; ++p)
        y[p] = c - x[p];
    vector_math::exp(y, y, paths);
}
}  // namespace quvira::diffusion_paths

namespace quvira::details
{
void null_model_parameters_fail()
{
    check_fail("diffusion", "Zivuzevad/diffusion/common/model_diffusion", 56, "null model parameters");
}
}  // namespace quvira::details
