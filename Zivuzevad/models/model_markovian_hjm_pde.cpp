/*
 * Builds the PDE inputs for the factor grids of the model: an exponent per grid point for a bond
 * from t to T, and per factor the reaction, convection and diffusion terms of one step from t to
 * T. pde_rate_terms evaluates decay, state drift, integral decay and the state covariance at one
 * date, and coefficients calls it at both ends of the step. When pde_axes_scaled_ is set, both
 * public methods hand over to their scaled versions.
 */
#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/pde_hook_checks.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/models/pde_axes.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::conditional_price(double* out, std::shared_ptr<space_grid const> const* grids,
                                            datetime const& t, datetime const& T) const
{
    size_t const F = number_of_factors();
    pde_hooks::check_present(grids, F, "conditional_price", hjm::model_file, __LINE__, "space grid",
                             " of factor ");
    if (pde_axes_scaled_)
        return scaled_conditional_price(out, grids, t, T);
    // One scratch block: mu takes the first F values and u the next F, which bond_exponent fills.
    hjm::scratch   s(2 * F);
    vector<double> mu = s.vector_view(0, F);
    double*        u  = s.data(F);
    double const   q  = bond_exponent("conditional_price", t, T, u);
    state_drift(t, mu);

    size_t const N = F == 0 ? 0 : grids[0]->size();
    // Every point starts at -q/2, and each factor then subtracts u_i (mu_i + x_p), so each axis
    // must hold the same N points as grid 0.
    std::fill_n(out, N, -0.5 * q);
    for (size_t i = 0; i < F; ++i)
    {
        std::vector<double> const& x = grids[i]->axis();
        details::check_sizes(x.size(), N, details::compound_assignment_check_line);
        double const ui = u[i], mui = mu[i];
        for (size_t p = 0; p < N; ++p)
            out[p] = out[p] - ui * (mui + x[p]);
    }
}

// Writes D into out[0, F), the drift into out[F, 2F) and the covariance diagonal into out[2F, 3F),
// so out needs 3F values; returns the quadratic form of D, C and I.
double model_markovian_hjm::pde_rate_terms(datetime const& s, double* out) const
{
    size_t const   F = number_of_factors();
    size_t const   k = date_offset(s);
    hjm::scratch   w(F * F + F);
    matrix<double> C = w.matrix_view(0, F, F);
    vector<double> I = w.vector_view(F * F, F);
    vector<double> D(out, F), mu(out + F, F);
    decay(s, k, D);
    state_drift(s, mu);
    integral_decay(s, I);
    states_variable_covariance_step(s, k, C);
    for (size_t i = 0; i < F; ++i)
        out[2 * F + i] = C(i, i);
    return hjm::quadratic_form(D.data(), C.data(), I.data(), F);
}

void model_markovian_hjm::coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                                       std::shared_ptr<space_grid const> const* grids, datetime const& t,
                                       datetime const& T) const
{
    size_t const F = number_of_factors();
    pde_hooks::check_present(grids, F, "coefficients", hjm::model_file, __LINE__, "space grid",
                             " of factor ");
    pde_hooks::check_present(coefficients, F, "coefficients", hjm::model_file, __LINE__, "coefficient object",
                             " of factor ");
    if (pde_axes_scaled_)
        return scaled_coefficients(coefficients, grids, t, T);
    double const tau = fraction(t, T);
    // Contiguous layout, e.g. F = 2: at_t [0, 6), at_T [6, 12), r [12, 14).
    hjm::scratch s(6 * F + 2);
    double*      at_t = s.data(0);
    double*      at_T = s.data(3 * F);
    double*      r    = s.data(6 * F);
    r[0]              = pde_rate_terms(t, at_t);
    r[1]              = pde_rate_terms(T, at_T);
    // One pass over all 6F + 2 values through at_t covers at_T and r as well, since they follow it
    // in the same block.
    for (size_t i = 0; i < 6 * F + 2; ++i)
        if (!std::isfinite(at_t[i]))
            details::check_fail("coefficients", hjm::model_file, __LINE__,
                                make_check_message("the PDE terms at ", t.to_string(), " or ", T.to_string(),
                                                   " are not finite: the state covariance overflows there"));

    pde_axes::layout axes(grids, F);
    for (size_t i = 0; i < F; ++i)
    {
        tensor<double>& reaction = coefficients[i]->reaction();
        bool const      on_whole = axes.on_whole(reaction);
        // On a whole-grid reaction, factor 0 alone carries r, so that r is added once and not F
        // times.
        double const    rt = on_whole && i > 0 ? 0.0 : r[0], rT = on_whole && i > 0 ? 0.0 : r[1];
        double const    dt = at_t[i], mt = at_t[F + i], dT = at_T[i], mT = at_T[F + i];
        // Trapezoid over the step: tau times minus half the sum of the rates at t and T, each r +
        // D (mu + x).
        axes.write(reaction, i, on_whole,
                   [&](double xp) { return tau * (-0.5 * ((rt + dt * (mt + xp)) + (rT + dT * (mT + xp)))); });
        coefficients[i]->convection().fill(0.0);
        // Half the growth of the factor's variance from t to T, made non-negative.
        coefficients[i]->diffusion().fill(0.5 * std::fabs(at_T[2 * F + i] - at_t[2 * F + i]));
    }
}
}  // namespace quvira
