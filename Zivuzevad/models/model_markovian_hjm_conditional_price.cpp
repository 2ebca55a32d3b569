#include <algorithm>

#include "Core/check_message.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace quvira
{
void model_markovian_hjm::conditional_price(matrix<double> const& states, datetime const& t, datetime const& T,
                                            vector<double>& out) const
{
    size_t const F = number_of_factors();
    if (states.rows() < F)
        details::check_fail("conditional_price", hjm::model_file, __LINE__,
                            make_check_message("the states have ", states.rows(), " rows for ", F, " factors"));
    hjm::scratch s(F);
    double*      u = s.data();
    double const q = bond_exponent("conditional_price", t, T, u, scaled_states_);

    out.fill(-0.5 * q);
    details::check_sizes(states.columns(), out.size(), details::compound_assignment_check_line);
    hjm::subtract_loadings(out.data(), states.data(), states.columns(), u, F);
}

// u = I(T) - I(t) and the returned q = u' C(t) (I(T) + I(t)), all at t itself: between model dates
// the integral decay and the covariance are stepped from the model date before t. Scaled, see scaled_bond_exponent.
double model_markovian_hjm::bond_exponent(char const* function, datetime const& t, datetime const& T, double* u,
                                          bool scaled) const
{
    if (!(t >= valuation_date_))
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("the date ", t.to_string(), " is before the valuation date ",
                                               valuation_date_.to_string()));
    if (scaled)
        return scaled_bond_exponent(t, T, u);
    size_t const   F = number_of_factors();
    hjm::scratch   s(F * F + 3 * F);
    matrix<double> C  = s.matrix_view(0, F, F);
    vector<double> It = s.vector_view(F * F, F);
    vector<double> IT = s.vector_view(F * F + F, F);
    size_t const   kt = date_offset(t);
    states_variable_covariance_step(t, kt, C);
    integral_decay(t, It);
    integral_decay(T, IT);
    for (size_t f = 0; f < F; ++f)
    {
        u[f]  = IT[f] - It[f];
        IT[f] = IT[f] + It[f];
    }
    // Where the difference cancels, u is summed from t instead, scaled by D(t); with the covariance on the model
    // dates, so are the states, whose covariance D(t) C(t) D(t) stays finite where C(t) overflows.
    double*              decay_t = s.data(F * F + 2 * F);
    integral_pivot const pv      = pivot(kt, t > model_dates_[kt] ? fraction(model_dates_[kt], t) : 0.0, decay_t);
    if (!pv.relative || !(T >= t))
        return hjm::quadratic_form(u, C.data(), IT.data(), F);
    scaled_integral_to(pv, decay_t, T, u);
    double q = 0.0;
    if (covariance_on_model_dates_)
    {
        scaled_covariance(kt, pv.tau, C.data());
        for (size_t f = 0; f < F; ++f)
            IT[f] /= decay_t[f];
        q = hjm::quadratic_form(u, C.data(), IT.data(), F);
    }
    for (size_t f = 0; f < F; ++f)
        u[f] *= decay_t[f];
    return covariance_on_model_dates_ ? q : hjm::quadratic_form(u, C.data(), IT.data(), F);
}

void model_markovian_hjm::state_drift(datetime const& t, vector<double>& out) const
{
    size_t const F = number_of_factors();
    if (out.size() < F)
        details::check_fail("state_drift", hjm::model_file, __LINE__,
                            make_check_message("the output holds ", out.size(), " values for ", F, " factors"));
    out.fill(0.0);
    size_t const k = date_offset(t);
    std::copy_n(state_drift_.data() + k * F, F, out.data());
    if (model_dates_[k] < t)
        state_drift_step(k, model_dates_[k], t, out);
}

// The drift summed step by step over the model dates once, so that state_drift costs one step: a PDE
// asks for it at both ends of every interval.
void model_markovian_hjm::fill_state_drift()
{
    size_t const F = number_of_factors();
    if (state_drift_.rows() != model_dates_.size() || state_drift_.columns() != F)
        state_drift_.resize(model_dates_.size(), F);
    state_drift_.fill(0.0);
    for (size_t m = 0; m + 1 < model_dates_.size(); ++m)
    {
        std::copy_n(state_drift_.data() + m * F, F, state_drift_.data() + (m + 1) * F);
        auto row = state_drift_.row(m + 1);
        state_drift_step(m, model_dates_[m], model_dates_[m + 1], row);
    }
}

// Subtracts the integral over [start, end] of the factor drifts sum_j rho_ij sigma_i sigma_j I_j / (D_i D_j)
// (for piecewise decays the states carry no 1/D): the drift the risk-neutral dynamics give the states,
// cross-factor terms included. With D(v) = D e^{-lambda v} the pair integral is
// r_i r_j (I_j tau phi((lambda_i + lambda_j) tau) + D_j tau^2 exp[0, lambda_i tau, (lambda_i + lambda_j) tau]).
void model_markovian_hjm::state_drift_step(size_t m, datetime const& start, datetime const& end,
                                           vector<double>& out) const
{
    size_t const  F      = number_of_factors();
    double const  tau    = fraction(start, end);
    double const* sigma  = volatilities_row(m);
    double const* lambda = decays_row(m);
    double const* rho    = parameter_->correlation().data();
    double const* D      = decay_.data() + m * F;
    double const* I      = integral_decay_.data() + m * F;
    int const     type   = model_type();
    if (type == MEAN_REVERSION_SPEED)
    {
        for (size_t i = 0; i < F; ++i)
        {
            double const ri  = sigma[i] / D[i];
            double       sum = 0.0;
            for (size_t j = 0; j < F; ++j)
            {
                double const rj = sigma[j] / D[j];
                double const a  = lambda[i] * tau;
                double const ab = (lambda[i] + lambda[j]) * tau;
                double const integral =
                    I[j] * tau * hjm::phi(ab) + D[j] * tau * tau * hjm::exp_divided_difference(0.0, a, ab);
                sum += rho[i * F + j] * ri * rj * integral;
            }
            out[i] -= sum;
        }
    }
    else if (type == PIECEWISE_DECAY)
    {
        for (size_t i = 0; i < F; ++i)
        {
            double sum = 0.0;
            for (size_t j = 0; j < F; ++j)
                sum += rho[i * F + j] * sigma[i] * sigma[j] * tau * (I[j] + 0.5 * lambda[j] * tau);
            out[i] -= sum;
        }
    }
}
}  // namespace quvira
