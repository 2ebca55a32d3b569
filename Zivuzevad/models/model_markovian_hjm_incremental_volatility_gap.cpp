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
// One interval of length tau, speed lambda, volatility sigma, ending with decay D and integral decay I, r =
// (I(T) - I) / D and Q = I(T) + I. With v the time left to the interval's end, D(s) = D e^{lambda v} and I(T) - I(s)
// = D (r + v phi(lambda v)), I(T) + I(s) = Q - D v phi(lambda v), so the integrand is sigma^2 / D e^{-2 lambda v}
// (r Q + v phi(lambda v) (I + I(s))): three integrals of exponentials, as divided differences of exp.
double gap_numerator_piece(double tau, double lambda, double sigma, double D, double I, double r, double Q)
{
    double const x  = -lambda * tau;
    double const j0 = tau * hjm::phi(x + x);
    double const j1 = tau * tau * hjm::exp_divided_difference(0.0, x, x + x);
    double const j2 = 2.0 * tau * tau * tau * hjm::exp_divided_difference(0.0, 0.0, x, x + x);
    // 2 I j1 - D j2 >= I j1: at most one bit lost.
    return sigma * sigma / D * (r * Q * j0 + (2.0 * I * j1 - D * j2));
}
}  // namespace

void model_markovian_hjm::incremental_volatility_gap(size_t step, datetime const& T, double* out) const
{
    char const* const function = "incremental_volatility_gap";
    if (covariance_on_model_dates_)
        details::check_fail(function, hjm::model_file, __LINE__,
                            "a calibration-mode model has no sv and mm tables: build it with simulation dates");
    if (step == 0 || step >= simulation_dates_.size())
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("step ", step, " is not a simulation step: with ",
                                               simulation_dates_.size(), " simulation dates they run from 1 to ",
                                               simulation_dates_.size() - 1));
    datetime const& end = simulation_dates_[step];
    if (!(T >= end))
        details::check_fail(function, hjm::model_file, __LINE__,
                            make_check_message("the date ", T.to_string(), " is before the end of step ", step, " (",
                                               end.to_string(), ")"));
    size_t const   F = number_of_factors();
    hjm::scratch   s(4 * F);
    vector<double> I_T = s.vector_view(0, F);
    integral_decay(T, I_T);
    double const* sv = incremental_volatility_sv_.data() + step * F;
    double const* mm = incremental_volatility_mm_.data() + step * F;
    for (size_t f = 0; f < F; ++f)
        out[f] = I_T[f] * sv[f] - mm[f];
    if (model_type() != MEAN_REVERSION_SPEED)
        return;

    size_t const  first = simulation_index_[step - 1], last = simulation_index_[step];
    double const* D_end = decay_.data() + last * F;
    bool          cancels = false;
    for (size_t f = 0; f < F; ++f)
        cancels = cancels || D_end[f] < std::exp2(hjm::cancelling_exponent);
    if (!cancels)
        return;

    // r = (I(T) - I) / D at the step's end: the integral from there to T summed on its pieces.
    size_t const  stride = interval_stride();
    size_t const  kT     = date_offset(T);
    double const  tau_T  = model_dates_[kT] < T ? fraction(model_dates_[kT], T) : 0.0;
    double const* lambda = decays_row(kT);
    double*       phi_T  = s.data(F);
    double*       r      = s.data(2 * F);
    for (size_t f = 0; f < F; ++f)
        phi_T[f] = hjm::phi(-tau_T * lambda[f]);
    double const* phi_end = last + 1 < model_dates_.size() ? intervals_.data() + last * stride + 1 : phi_T;
    integral_between({last, 0.0, rest_of_interval(last, 0.0), true}, D_end, phi_end, kT, tau_T, phi_T, r, true);

    for (size_t f = 0; f < F; ++f)
    {
        if (!(D_end[f] < std::exp2(hjm::cancelling_exponent)))
            continue;
        double numerator = 0.0, rf = r[f];
        for (size_t l = last; l-- > first;)
        {
            double const tau = intervals_[l * stride];
            if (!(tau > 0.0))
                continue;
            double const speed = decays_row(l)[f];
            double const D     = decay_(l + 1, f);
            double const I     = integral_decay_(l + 1, f);
            numerator += gap_numerator_piece(tau, speed, volatilities_row(l)[f], D, I, rf, I_T[f] + I);
            // Back to the interval's start: D_l = D e^{lambda tau}.
            rf = std::exp(-speed * tau) * rf + tau * intervals_[l * stride + 1 + f];
        }
        double const denominator = I_T[f] * sv[f] + mm[f];
        out[f] = denominator > 0.0 ? numerator / denominator : 0.0;
    }
}
}  // namespace quvira
