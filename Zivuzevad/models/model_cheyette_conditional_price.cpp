/*
 * Supplies the Cheyette model's conditional bond prices and PDE coefficients. The Monte-Carlo
 * overload reads the x and y rows of a state block and the inner HJM model's integral decays at t
 * and T. The grid overload and coefficients work on an x-by-y grid scaled by the signed average
 * skew. coefficients gets its local volatility from volatility() at the simulation position of
 * `to`.
 */
#include "Core/check.h"
#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Vectorization/size_check.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/models/model_cheyette_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/pde_hook_checks.h"

namespace quvira
{
void model_cheyette::conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                                       vector<double>& out) const
{
    size_t const n = number_of_factors();
    // Only x (n rows) and y (n^2 rows) are read, so a block with fewer than n(n+1) rows fails.
    if (states.rows() < n * (n + 1))
        details::check_fail("conditional_price", cheyette::model_file, __LINE__,
                            make_check_message("the states have ", states.rows(), " rows for ", n * (n + 1),
                                               " factor and variance states"));
    details::check_sizes(states.columns(), out.size(), details::compound_assignment_check_line);
    vector<double> G_T(n), G_t(n);
    hjm_model_->integral_decay(T, G_T);
    hjm_model_->integral_decay(t, G_t);

    size_t const paths = states.columns();
    out.fill(0.0);
    double* o = out.data();
    for (size_t i = 0; i < n; ++i)
    {
        // Example with n = 1, G_t = 1 and G_T = 3: d = 2 and c = 0.5 × 2 × 4 = 4, so out = -2x -
        // 4y.
        double const  d = G_T[i] - G_t[i];
        double const* x = states.data() + i * paths;
        for (size_t p = 0; p < paths; ++p)
            o[p] -= d * x[p];
        for (size_t j = 0; j < n; ++j)
        {
            double const  c = 0.5 * d * (G_T[j] + G_t[j]);
            // y_ij sits at row n + i n + j, the state layout's variance block.
            double const* y = states.data() + (n + i * n + j) * paths;
            for (size_t p = 0; p < paths; ++p)
                o[p] -= c * y[p];
        }
    }
}

void model_cheyette::conditional_price(double* out, std::shared_ptr<space_grid const> const* grids,
                                       datetime const& t, datetime const& T) const
{
    pde_hooks::check_present(grids, 2, "conditional_price", cheyette::model_file, __LINE__, "space grid", " ");
    std::vector<double> const& x = grids[0]->axis();
    std::vector<double> const& y = grids[1]->axis();
    vector<double>             G(number_of_factors());
    hjm_model_->integral_decay(T, G);
    // Dividing by the grid's skew b maps back to the model: c x = -G x_model and 0.5 c^2 y = 0.5
    // G^2 y_model. A zero skew fails inside grid_scale.
    double const c = -G[0] / grid_scale(t);
    for (size_t r = 0; r < y.size(); ++r)
        for (size_t j = 0; j < x.size(); ++j)
            out[r * x.size() + j] = c * x[j] - 0.5 * c * c * y[r];
}

void model_cheyette::coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                                  std::shared_ptr<space_grid const> const* grids, datetime const& /*from*/,
                                  datetime const& to) const
{
    size_t const n    = number_of_factors();
    size_t const sets = n * (n + 3) / 2;
    pde_hooks::check_present(grids, 2, "coefficients", cheyette::model_file, __LINE__, "space grid", " ");
    pde_hooks::check_present(coefficients, sets, "coefficients", cheyette::model_file, __LINE__, "coefficient set",
                             " ");
    std::vector<double> const& x_axis = grids[0]->axis();
    std::vector<double> const& y_axis = grids[1]->axis();
    size_t const               i      = checked_simulation_position(to, "coefficients");

    // volatility writes vol straight into the diffusion storage through a y-by-x matrix view; each
    // entry is then squared and halved in place.
    tensor<double> diffusion = coefficients[0]->diffusion();
    details::check_sizes(x_axis.size() * y_axis.size(), diffusion.size(), details::assignment_check_line);
    matrix<double> view(diffusion.data(), y_axis.size(), x_axis.size());
    volatility(i, vector<double>(x_axis.data(), x_axis.size()), vector<double>(y_axis.data(), y_axis.size()), view);
    for (size_t e = 0; e < diffusion.size(); ++e)
        diffusion[e] = 0.5 * diffusion[e] * diffusion[e];
    coefficients[0]->reaction().fill(0.0);
    coefficients[0]->convection().fill(0.0);

    // Each further set drifts with vol^2, recovered as twice the halved square, so set 0 must be
    // finished first. For example, vol = 0.02 gives diffusion 0.0002 and convection 0.0004.
    for (size_t u = 1; u < sets; ++u)
    {
        tensor<double> convection = coefficients[u]->convection();
        details::check_sizes(diffusion.size(), convection.size(), details::assignment_check_line);
        for (size_t e = 0; e < diffusion.size(); ++e)
            convection[e] = 2.0 * diffusion[e];
        coefficients[u]->reaction().fill(0.0);
        coefficients[u]->diffusion().fill(0.0);
    }
}

// The grid's x is the model's times the skew: a zero skew collapses it, and its bond price would divide by zero.
double model_cheyette::grid_scale(datetime const& t) const
{
    // The signed average skew is the grid scale, so a negative skew mirrors the grid's x axis
    // relative to the model's.
    double const b = signed_average_skew(t);
    if (b == 0.0)
        details::check_fail("conditional_price", cheyette::model_file, __LINE__,
                            make_check_message("the grid is the model's state scaled by the skew (x = b x_model, y = "
                                               "b^2 y_model), and the skew to ", t.to_string(),
                                               " is 0: a skew-free model is the HJM model, whose own hook serves it"));
    return b;
}
}  // namespace quvira
