#include <algorithm>
#include <array>
#include <cmath>

#include "Core/check_message.h"
#include "Zivuzevad/models/hjm_functions.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/models/model_markovian_hjm_internal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// With fast mean reversion sv and mm grow like exp(speed t) / speed while I(T) sv - mm stays of the order of the
// volatility: the tables' difference keeps a relative error of about eps / D at the step's end. There the gap is
// (I(T)^2 sv^2 - mm^2) / (I(T) sv + mm), whose numerator, the integral over the step of
// sigma^2 (I(T) - I(s)) (I(T) + I(s)) / D(s)^2, is summed interval by interval in positive closed-form pieces.
namespace quvira
{
namespace
{
// exp[0, 0, x, 2x] = sum_j (2^{j+1} - 1) x^j / (j + 3)!: below |x| = 1 its series (23 terms reach 1e-18), where
// the closed form ((e^x - 1)^2 - 2 (e^x - 1 - x)) / (4 x^3) cancels; above, the closed form, within a few ulps.
constexpr std::array<double, 23> second_gap_series = [] {
    std::array<double, 23> c{};
    double                 factorial = 6.0, power = 2.0;
    for (size_t j = 0; j < c.size(); ++j)
    {
        c[j] = (power - 1.0) / factorial;
        power *= 2.0;
        factorial *= static_cast<double>(j + 4);
    }
    return c;
}();

double exp_0_0_x_2x(double x)
{
    if (std::fabs(x) < 1.0)
    {
        double sum = 0.0;
        for (size_t j = second_gap_series.size(); j-- > 0;)
            sum = sum * x + second_gap_series[j];
        return sum;
    }
    double const m = std::expm1(x);
    return (m * m - 2.0 * (m - x)) / (4.0 * x * x * x);
}

// One interval of length tau, speed lambda, volatility sigma, ending with decay D and integral decay I, r =
// (I(T) - I) / D and Q = I(T) + I. With v the time left to the interval's end, D(s) = D e^{lambda v} and I(T) - I(s)
// = D (r + v phi(lambda v)), I(T) + I(s) = Q - D v phi(lambda v), so the integrand is sigma^2 / D e^{-2 lambda v}
// (r Q + v phi(lambda v) (I + I(s))): three integrals of exponentials, divided differences of exp at 0, x, 2x
// (x = -lambda tau), the first two without cancellation: tau phi(2x) and tau^2 exp[0, x, 2x] = tau^2 phi(x)^2 / 2.
double gap_numerator_piece(double tau, double lambda, double sigma, double D, double I, double r, double Q)
{
    double const x   = -lambda * tau;
    double const phi = hjm::phi(x);
    double const j0  = tau * hjm::phi(x + x);
    double const j1  = 0.5 * (tau * phi) * (tau * phi);
    double const j2  = 2.0 * tau * tau * tau * exp_0_0_x_2x(x);
    // 2 I j1 - D j2 >= I j1: at most one bit lost.
    return sigma * sigma / D * (r * Q * j0 + (2.0 * I * j1 - D * j2));
}
}  // namespace

void model_markovian_hjm::incremental_volatility_gap(size_t step, datetime const& T, double* out) const
{
    incremental_volatility_gap(step, step, T, out);
}

void model_markovian_hjm::incremental_volatility_gap(size_t first, size_t last, datetime const& T, double* out) const
{
    char const* const function = "incremental_volatility_gap";
    if (covariance_on_model_dates_)
        details::check_fail(function, hjm::model_file, __LINE__,
                            "a calibration-mode model has no sv and mm tables: build it with simulation dates");
    size_t const S = simulation_dates_.size();
    if (first == 0 || last >= S)
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("step ", first == 0 ? first : last,
                                               " is not a simulation step: with ", S,
                                               " simulation dates they run from 1 to ", S - 1));
    if (first > last)
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("the steps run from ", first, " to ", last,
                                               ": the first is after the last"));
    datetime const& end = simulation_dates_[last];
    if (!(T >= end))
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("the date ", T.to_string(), " is before the end of step ", last, " (",
                                               end.to_string(), ")"));
    size_t const   F = number_of_factors();
    hjm::scratch   s(4 * F);
    vector<double> I_T = s.vector_view(0, F);
    integral_decay(T, I_T);
    auto const sv  = [&](size_t k) { return incremental_volatility_sv_.data() + k * F; };
    auto const mm  = [&](size_t k) { return incremental_volatility_mm_.data() + k * F; };
    auto const row = [&](size_t k) { return out + (k - first) * F; };
    for (size_t k = first; k <= last; ++k)
        for (size_t f = 0; f < F; ++f)
            row(k)[f] = I_T[f] * sv(k)[f] - mm(k)[f];
    bool any = false;
    for (size_t k = first; k <= last; ++k)
        any = any || incremental_volatility_gap_cancels(k);
    if (!any)
        return;

    // r = (I(T) - I) / D at the last step's end: the integral from there to T summed on its pieces; then carried
    // back interval by interval.
    size_t const  stride = interval_stride();
    size_t const  J      = simulation_index_[last];
    size_t const  kT     = date_offset(T);
    double const  tau_T  = model_dates_[kT] < T ? fraction(model_dates_[kT], T) : 0.0;
    double const* lambda = decays_row(kT);
    double*       phi_T  = s.data(F);
    double*       r      = s.data(2 * F);
    double*       sum    = s.data(3 * F);
    for (size_t f = 0; f < F; ++f)
        phi_T[f] = hjm::phi(-tau_T * lambda[f]);
    double const* phi_J = J + 1 < model_dates_.size() ? intervals_.data() + J * stride + 1 : phi_T;
    integral_between({J, 0.0, rest_of_interval(J, 0.0), true}, decay_.data() + J * F, phi_J, kT, tau_T, phi_T, r,
                     true);

    for (size_t k = last + 1; k-- > first;)
    {
        std::fill_n(sum, F, 0.0);
        for (size_t l = simulation_index_[k]; l-- > simulation_index_[k - 1];)
        {
            double const tau = intervals_[l * stride];
            if (!(tau > 0.0))
                continue;
            double const* speed = decays_row(l);
            double const* sigma = volatilities_row(l);
            for (size_t f = 0; f < F; ++f)
            {
                double const D = decay_(l + 1, f), I = integral_decay_(l + 1, f);
                if (factor_cancels(k, f))
                    sum[f] += gap_numerator_piece(tau, speed[f], sigma[f], D, I, r[f], I_T[f] + I);
                // Back to the interval's start.
                r[f] = D / decay_(l, f) * r[f] + tau * intervals_[l * stride + 1 + f];
            }
        }
        for (size_t f = 0; f < F; ++f)
        {
            if (!factor_cancels(k, f))
                continue;
            double const denominator = I_T[f] * sv(k)[f] + mm(k)[f];
            row(k)[f]                = denominator > 0.0 ? sum[f] / denominator : 0.0;
        }
    }
}

bool model_markovian_hjm::factor_cancels(size_t k, size_t f) const
{
    return model_type() == MEAN_REVERSION_SPEED &&
           decay_(simulation_index_[k], f) < std::exp2(hjm::cancelling_exponent);
}

bool model_markovian_hjm::incremental_volatility_gap_cancels(size_t step) const
{
    if (covariance_on_model_dates_ || step >= simulation_dates_.size())
        return false;
    for (size_t f = 0; f < number_of_factors(); ++f)
        if (factor_cancels(step, f))
            return true;
    return false;
}
}  // namespace quvira
