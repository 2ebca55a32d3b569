#include <algorithm>
#include <cmath>

#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/models/path_kernels.h"
#include "Zivuzevad/models/pde_axes.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// The PDE hooks on y_i = D_i(t) (x_i - mu_i(t)), which follows dy = -speed y dt + sigma dW. With
// G_j(s, t) = int_s^t D_j / D_j(s), the short rate is f(0, t) + sum_i (eta_i(t) + y_i), where
// eta_i(t) = sum_j rho_ij int_0^t sigma_i sigma_j (D_i(t) / D_i(s)) G_j(s, t) ds, and the bond from t to T is
// P(0, T) / P(0, t) exp(-u~' (y + eta(t)) - u~' C~(t) u~ / 2) with u~ = int_t^T D / D(t) and C~ = D C D. All of
// them stay of the order of sigma^2 / speed^2 at any speed x time, where the tables' D' (mu + C I) is a
// difference of terms of order exp(speed t).
namespace quvira
{
namespace
{
// z (x less the drift) serves while no factor's speed x time grows past this over the model dates: measured on
// 401 nodes over +-6 deviations at the last date, 48 steps a year, a 5-year option is 1e-5 off at 2.5, 1% at 5
// and NaN at 10; the hooks' users reach 3.5.
constexpr double scaled_axes_speed_time = 4.0;

// The integrals from t to T are summed forward from t, itself on or after the valuation date.
void check_forward(datetime const& valuation_date, datetime const& t, datetime const& T, char const* function,
                   int line, char const* what)
{
    if (!(t >= valuation_date) || !(T >= t))
        details::check_fail(function, hjm::model_file, line,
                            make_check_message("on scaled axes ", what, " runs from the valuation date on forward, "
                                               "not from ", t.to_string(), " to ", T.to_string()));
}

void check_finite_terms(double const* values, size_t n, char const* function, int line, datetime const& t,
                        datetime const& T)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            details::check_fail(function, hjm::model_file, line,
                                make_check_message("the PDE terms over (", t.to_string(), ", ", T.to_string(),
                                                   "] are not finite: the mean reversion is too fast for the "
                                                   "horizon"));
}
}  // namespace

void model_markovian_hjm::fill_scaled_pde_terms()
{
    size_t const F = number_of_factors();
    pde_axes_scaled_ = !covariance_on_model_dates_ && model_type() == MEAN_REVERSION_SPEED &&
                       hjm::speed_time_growth(speed_times(), F, scaled_axes_speed_time).worst > scaled_axes_speed_time;
    if (!pde_axes_scaled_)
    {
        scaled_pde_terms_.resize(0, 0);
        return;
    }
    size_t const width = F + F * F;
    scaled_pde_terms_.resize(model_dates_.size(), width);
    scaled_pde_terms_.fill(0.0);
    for (size_t k = 1; k < model_dates_.size(); ++k)
    {
        double* row = scaled_pde_terms_.data() + k * width;
        std::copy_n(row - width, width, row);
        scaled_pde_step(k - 1, fraction(model_dates_[k - 1], model_dates_[k]), row, row + F);
    }
}

// eta and C~ (lower triangle) carried over h years of the interval that starts at model date k:
// eta_i <- e^{-lambda_i h} (eta_i + sum_j C~_ij h phi(-lambda_j h)) + sigma_i h^2 sum_j rho_ij sigma_j
// exp[0, -lambda_i h, -(lambda_i + lambda_j) h], the last the interval's own part of the integral.
void model_markovian_hjm::scaled_pde_step(size_t k, double h, double* eta, double* covariance) const
{
    if (!(h > 0.0))
        return;
    size_t const  F      = number_of_factors();
    double const* sigma  = volatilities_row(k);
    double const* lambda = decays_row(k);
    double const* rho    = parameter_->correlation().data();
    for (size_t i = 0; i < F; ++i)
    {
        double carried = 0.0, own = 0.0;
        for (size_t j = 0; j < F; ++j)
        {
            carried += covariance[std::max(i, j) * F + std::min(i, j)] * h * hjm::phi(-lambda[j] * h);
            own += rho[i * F + j] * sigma[j] *
                   hjm::exp_divided_difference(0.0, -lambda[i] * h, -(lambda[i] + lambda[j]) * h);
        }
        eta[i] = std::exp(-lambda[i] * h) * (eta[i] + carried) + sigma[i] * h * h * own;
    }
    hjm::scaled_covariance_interval(covariance, h, sigma, lambda, rho, F);
}

void model_markovian_hjm::scaled_pde_terms(datetime const& s, double* eta, double* covariance) const
{
    size_t const F = number_of_factors();
    size_t const k = date_offset(s);
    double const* row = scaled_pde_terms_.data() + k * (F + F * F);
    std::copy_n(row, F, eta);
    std::copy_n(row + F, F * F, covariance);
    if (model_dates_[k] < s)
        scaled_pde_step(k, fraction(model_dates_[k], s), eta, covariance);
}

// Over (t, T]: the variance of y_i(T) given y(t) and the integral of the speed, summed on the model intervals.
void model_markovian_hjm::scaled_pde_increment(datetime const& t, datetime const& T, double* variance,
                                               double* speed_integral) const
{
    size_t const  F   = number_of_factors();
    double const* rho = parameter_->correlation().data();
    hjm::scratch  s(F * F);
    double*       c = s.data();
    std::fill_n(speed_integral, F, 0.0);
    auto const piece = [&](size_t k, datetime const& from, datetime const& to) {
        double const h = fraction(from, to);
        if (!(h > 0.0))
            return;
        double const* lambda = decays_row(k);
        hjm::scaled_covariance_interval(c, h, volatilities_row(k), lambda, rho, F);
        for (size_t f = 0; f < F; ++f)
            speed_integral[f] += lambda[f] * h;
    };
    size_t const kt = date_offset(t), kT = date_offset(T);
    if (kt == kT)
        piece(kt, t, T);
    else
    {
        piece(kt, t, model_dates_[kt + 1]);
        for (size_t l = kt + 1; l < kT; ++l)
            piece(l, model_dates_[l], model_dates_[l + 1]);
        piece(kT, model_dates_[kT], T);
    }
    for (size_t f = 0; f < F; ++f)
        variance[f] = c[f * F + f];
}

void model_markovian_hjm::scaled_conditional_price(double* out, std::shared_ptr<space_grid const> const* grids,
                                                   datetime const& t, datetime const& T) const
{
    char const*  function = "conditional_price";
    size_t const F        = number_of_factors();
    check_forward(valuation_date_, t, T, function, __LINE__, "the bond");
    hjm::scratch s(F * F + 3 * F);
    double*      covariance = s.data(0);
    double*      eta        = s.data(F * F);
    double*      u          = s.data(F * F + F);
    double*      decay_t    = s.data(F * F + 2 * F);
    scaled_pde_terms(t, eta, covariance);
    size_t const kt  = date_offset(t);
    double const tau = t > model_dates_[kt] ? fraction(model_dates_[kt], t) : 0.0;
    scaled_integral_to(relative_pivot(kt, tau, decay_t), decay_t, T, u);
    for (size_t i = 0; i < F; ++i)
        for (size_t j = 0; j < i; ++j)
            covariance[j * F + i] = covariance[i * F + j];
    double q = hjm::quadratic_form(u, covariance, u, F);
    for (size_t f = 0; f < F; ++f)
        q += 2.0 * u[f] * eta[f];
    check_finite_terms(&q, 1, function, __LINE__, t, T);

    size_t const N = F == 0 ? 0 : grids[0]->size();
    std::fill_n(out, N, -0.5 * q);
    for (size_t i = 0; i < F; ++i)
    {
        std::vector<double> const& y = grids[i]->axis();
        details::check_sizes(y.size(), N, details::compound_assignment_check_line);
        for (size_t p = 0; p < N; ++p)
            out[p] = out[p] - u[i] * y[p];
    }
}

void model_markovian_hjm::scaled_coefficients(std::shared_ptr<pde_model_coefficients const>* coefficients,
                                              std::shared_ptr<space_grid const> const* grids, datetime const& t,
                                              datetime const& T) const
{
    char const*  function = "coefficients";
    size_t const F        = number_of_factors();
    check_forward(valuation_date_, t, T, function, __LINE__, "a step");
    double const tau = fraction(t, T);
    hjm::scratch s(F * F + 4 * F + 2);
    double*      covariance = s.data(0);
    double*      eta        = s.data(F * F);
    double*      variance   = s.data(F * F + F);
    double*      speed      = s.data(F * F + 2 * F);
    double*      ends       = s.data(F * F + 3 * F);  // the short rate's deterministic part at t and at T
    scaled_pde_terms(t, eta, covariance);
    ends[0] = 0.0;
    for (size_t f = 0; f < F; ++f)
        ends[0] += eta[f];
    scaled_pde_terms(T, eta, covariance);
    ends[1] = 0.0;
    for (size_t f = 0; f < F; ++f)
        ends[1] += eta[f];
    scaled_pde_increment(t, T, variance, speed);
    check_finite_terms(variance, 2 * F + 2, function, __LINE__, t, T);

    pde_axes::layout axes(grids, F);
    for (size_t i = 0; i < F; ++i)
    {
        tensor<double>& reaction = coefficients[i]->reaction();
        bool const      on_whole = axes.on_whole(reaction);
        // The shared part sits on axis 0 only when the axes' reactions are added over the whole grid.
        double const shared = on_whole && i > 0 ? 0.0 : 0.5 * (ends[0] + ends[1]);
        double const drift  = -speed[i];
        axes.write(reaction, i, on_whole, [&](double y) { return tau * -(shared + y); });
        axes.write(coefficients[i]->convection(), i, on_whole, [&](double y) { return drift * y; });
        // exp(drift y d/dy + d d2/dy2) maps a point to a Gaussian of variance 2 d phi(2 drift): this d makes it
        // the step's law of y.
        coefficients[i]->diffusion().fill(0.5 * variance[i] / hjm::phi(2.0 * drift));
    }
}
}  // namespace quvira
