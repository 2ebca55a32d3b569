#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Util/black_scholes.h"
#include "Vectorization/normalcdf.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"
#include "Zivuzevad/calibration/ir/hjm/factor_exponent.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr double eps = std::numeric_limits<double>::epsilon();

double phi(double z)
{
    return std::exp((0.5 * z) * -z) * 0.39894228040143265;
}

// row j of Dbar += c e
void add_along(matrix<double>& Dbar, size_t j, double c, vector<double> const& e)
{
    for (size_t k = 0, f = e.size(); k < f; ++k)
        Dbar(j, k) += c * e[k];
}
}  // namespace

void calibration_ir_hjm_swaption::caplet_value_aad(double Y, double strike, matrix<double> const& D,
                                                   matrix<double>& Dbar) const
{
    auto const&  P0      = swaption_->dfs();
    size_t const q       = swaption_->fixed_pay_index()[0];
    size_t const s       = swaption_->float_start_index()[0];
    double const tau_fix = swaption_->fixed_leg_instrument()->dcf(0);
    double const tau_flt = swaption_->float_leg_instrument()->dcf(0);
    double const T       = swaption_->expiry_double();
    double       r       = 0.0;
    for (size_t k = 0, f = D.columns(); k < f; ++k)
        r += D(1, k) * D(1, k);
    r = std::sqrt(r);
    // No variance up to expiry (or no time): the price is intrinsic and moves with no loading.
    if (!(r > 0.0) || !(T > 0.0))
        return;
    double const sigma = r / std::sqrt(T);
    double const a     = std::fma(strike, tau_fix, tau_flt) * P0[q];
    double const b     = tau_flt * P0[s];
    double const vega  = black_scholes::vega(a, b, T, sigma);
    double const c     = ((Y / std::sqrt(T)) * vega) / r;
    for (size_t k = 0, f = D.columns(); k < f; ++k)
        Dbar(1, k) += c * D(1, k);
}

void calibration_ir_hjm_swaption::value_from_boundary_aad(double Y, double strike, matrix<double> const& D,
                                                          vector<double> const& x, vector<double> const& g,
                                                          matrix<double>& Dbar) const
{
    size_t const   f = g.size();
    vector<double> e(f);
    if (hjm_swaption_details::unit_normal(g, e) < eps)
        return;  // the price max(V(x), 0) does not read D's loadings through a boundary
    auto const d = [&](auto const& row) { return hjm_swaption_details::distance(row, x, e); };
    auto const row_of = [&](size_t j) { return [&D, j](size_t k) { return D(j, k); }; };
    auto const sq     = [&](size_t j) {
        double sum = 0.0;
        for (size_t k = 0; k < f; ++k)
            sum += D(j, k) * D(j, k);
        return sum;
    };

    auto const& P0          = swaption_->dfs();
    auto const& fixed_pay   = swaption_->fixed_pay_index();
    auto const& float_start = swaption_->float_start_index();
    auto const& float_end   = swaption_->float_end_index();
    auto const& float_pay   = swaption_->float_pay_index();

    for (size_t i = float_pay.size(); i-- > 0;)
    {
        size_t const s = float_start[i], t = float_end[i], p = float_pay[i];
        double const tau = swaption_->float_leg_instrument()->dcf(i);
        double const d_p = d(row_of(p));
        if (p == t)
        {
            double const d_s = d(row_of(s));
            add_along(Dbar, s, -(tau * Y) * P0[s] * phi(d_s), e);
            add_along(Dbar, p, tau * Y * P0[p] * phi(d_p), e);
            continue;
        }
        auto const   combined = [&](size_t k) { return D(s, k) + D(p, k) - D(t, k); };
        double       c_sum    = 0.0;
        for (size_t k = 0; k < f; ++k)
            c_sum += combined(k) * combined(k);
        double const d_m  = d(combined);
        double const u    = 0.5 * (c_sum + sq(t) - sq(p) - sq(s));
        double const u_c  = std::min(std::max(u, hjm_kernels::exponent_floor), hjm_kernels::exponent_ceiling);
        double const G    = std::exp(u_c);
        double const c1   = (tau * P0[p]) * Y;
        double const c2   = (c1 * P0[s]) / P0[t];
        double const ubar = (hjm_kernels::exponent_floor < u_c && u_c < hjm_kernels::exponent_ceiling)
                                ? c2 * G * normalcdf(-d_m)
                                : 0.0;
        double const mbar = -c2 * G * phi(d_m);
        for (size_t k = 0; k < f; ++k)
        {
            Dbar(s, k) += ubar * (D(p, k) - D(t, k)) + mbar * e[k];
            Dbar(p, k) += ubar * (D(s, k) - D(t, k)) + mbar * e[k];
            Dbar(t, k) += ubar * (2.0 * D(t, k) - D(s, k) - D(p, k)) - mbar * e[k];
        }
        add_along(Dbar, p, c1 * phi(d_p), e);
    }
    for (size_t j = fixed_pay.size(); j-- > 0;)
    {
        size_t const q = fixed_pay[j];
        add_along(Dbar, q, (Y * strike) * swaption_->fixed_leg_instrument()->dcf(j) * P0[q] * phi(d(row_of(q))), e);
    }
}

void calibration_ir_hjm_swaption::value_aad(double Y, double strike, model_markovian_hjm const& model,
                                            vector<double> const& x, double* adjoints) const
{
    if (!adjoints)
        details::check_fail("value_aad", hjm_swaption_details::file, __LINE__, "the adjoints array is null!");
    matrix<double> const D = decomposition(model);
    matrix<double>       Dbar(D.rows(), D.columns(), 0.0);
    if (swaption_->is_caplet())
        caplet_value_aad(Y, strike, D, Dbar);
    else
    {
        check_state("value_aad", model, x, nullptr);
        // The boundary and its normal are held: the gradient is the one the search returned at x.
        hjm_swaption_details::swap_in_state swap(*swaption_, strike, D);
        vector<double>                      g(D.columns());
        swap.value(x);
        swap.gradient(x, g);
        value_from_boundary_aad(Y, strike, D, x, g, Dbar);
    }
    model.decompose_aad(Dbar, swaption_->expiry(), swaption_->all_dates(), adjoints, true);
}

void calibration_ir_hjm_swaption::implied_volatility_aad(double vbar, double vol, double strike,
                                                         model_markovian_hjm const& model, vector<double> const& x,
                                                         double* adjoints) const
{
    // Zero, negative, non-finite and the 10000 that stands for a non-finite price: no derivative to carry.
    if (!(vol > 0.0) || !std::isfinite(vol) || vol == 10000.0)
        return;
    if (!swaption_->is_caplet())
        for (double const xk : x)
            if (!std::isfinite(xk))
                return;
    double     local = vbar;
    double const vega = swaption_->implied_volatility_aad(local, vol, strike);
    if (!(std::abs(vega) > 0.0) || !std::isfinite(local))
        return;  // a vega that underflowed far from the money
    value_aad(local, strike, model, x, adjoints);
}
}  // namespace quvira
