#include <algorithm>

#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/pde_hook_checks.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::conditional_price(double* out, std::shared_ptr<space_grid const> const* grids,
                                            datetime const& t, datetime const& T) const
{
    size_t const F = number_of_factors();
    pde_hooks::check_present(grids, F, "conditional_price", hjm::model_file, __LINE__, "space grid",
                             " of factor ");
    hjm::scratch   s(2 * F);
    vector<double> mu = s.vector_view(0, F);
    double*        u  = s.data(F);
    double const   q  = bond_exponent("conditional_price", t, T, u);
    state_drift(t, mu);

    size_t const N = F == 0 ? 0 : grids[0]->size();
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

// Variance of each factor's state over the model interval that ends at t_m: the sv row when one
// simulation step is exactly that interval, else computed from the parameters (the sv rows follow the
// simulation dates, which need not be the model dates).
void model_markovian_hjm::step_variance(size_t m, vector<double>& out) const
{
    size_t const F = number_of_factors();
    out.fill(0.0);
    auto const row = std::lower_bound(simulation_index_.begin(), simulation_index_.end(), m);
    if (row != simulation_index_.end() && *row == m)
    {
        size_t const r = static_cast<size_t>(row - simulation_index_.begin());
        if (r == 0 ? m == 0 : simulation_index_[r - 1] + 1 == m)
        {
            double const* a = incremental_volatility_sv_.data() + r * F;
            for (size_t i = 0; i < F; ++i)
                out[i] = a[i] * a[i];
            return;
        }
    }
    if (m > 0)
        incremental_variance_sv(m - 1, out);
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
    size_t const m   = date_offset(t);
    size_t const mT  = date_offset(T);
    double const tau = fraction(t, T);

    hjm::scratch   s(3 * F);
    vector<double> variance = s.vector_view(0, F);
    vector<double> mu_t     = s.vector_view(F, F);
    vector<double> mu_T     = s.vector_view(2 * F, F);
    step_variance(m, variance);
    state_drift(t, mu_t);
    state_drift(T, mu_T);

    double const* C   = states_variable_covariance_.data() + m * F * F;
    double const* D_t = decay_.data() + m * F;
    double const* D_T = decay_.data() + mT * F;
    double const  r_t = hjm::quadratic_form(D_t, C, integral_decay_.data() + m * F, F);
    double const  r_T = hjm::quadratic_form(D_T, C, integral_decay_.data() + mT * F, F);

    for (size_t i = 0; i < F; ++i)
    {
        std::vector<double> const& x        = grids[i]->axis();
        tensor<double>             reaction = coefficients[i]->reaction();
        details::check_sizes(x.size(), reaction.size(), details::assignment_check_line);
        double const dt = D_t[i], dT = D_T[i], mt = mu_t[i], mT_i = mu_T[i];
        for (size_t p = 0; p < x.size(); ++p)
            reaction[p] = tau * (-0.5 * ((r_t + dt * (mt + x[p])) + (r_T + dT * (mT_i + x[p]))));
        coefficients[i]->convection().fill(0.0);
        coefficients[i]->diffusion().fill(0.5 * variance[i]);
    }
}
}  // namespace quvira
