#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/check.h"
#include "Util/black_scholes.h"
#include "Vectorization/normalcdf.h"
#include "Vectorization/vector_math.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"
#include "Zivuzevad/calibration/ir/hjm/factor_exponent.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
namespace
{
constexpr double normal_density_scale = 0.39894228040143265;  // 1 / sqrt(2 pi)

double phi(double z)
{
    return std::exp((0.5 * z) * -z) * normal_density_scale;
}
}  // namespace

void hjm_swaption_details::check_adjoints(double const* adjoints)
{
    if (!adjoints)
        details::check_fail("value_aad", hjm_swaption_details::file, __LINE__, "the adjoints array is null!");
}

void calibration_ir_hjm_swaption::caplet_value_aad(double Y, double strike, matrix<double> const& D,
                                                   matrix<double>& Dbar) const
{
    auto const&  P0      = swaption_->dfs();
    size_t const q       = swaption_->fixed_pay_index()[0];
    size_t const s       = swaption_->float_start_index()[0];
    double const tau_fix = fixed_dcfs_[0];
    double const tau_flt = float_dcfs_[0];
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
    size_t const      n = swaption_->all_dates().size(), f = g.size();
    hjm_kernels::work storage(boundary_pieces::size(n, f));
    boundary_pieces   pieces(storage.data(), n, f);
    locate_dates(D, x, g, pieces);
    value_from_boundary_aad(Y, strike, D, x, pieces, Dbar);
}

// The price reads D through the distances d_j alone (and through u for a payment apart from its end date): the
// adjoint of d_j, the flows' weights times -phi(d_j), is summed per date and goes to row j along e once.
// Unvectorised: the loops run over a few dates and factors, where the vector code's alias checks and remainders
// cost more than they save (one factor's gradient measured 2% faster).
#if defined(__GNUC__) && !defined(__clang__)  // GCC's options: Clang would warn of pragmas it does not know
#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize")
#endif
void calibration_ir_hjm_swaption::value_from_boundary_aad(double Y, double strike, matrix<double> const& D,
                                                          vector<double> const& x, boundary_pieces const& pieces,
                                                          matrix<double>& Dbar) const
{
    if (!pieces.on_boundary)
        return;  // the price max(V(x), 0) does not read D's loadings through a boundary
    size_t const          f = pieces.e.size(), n = swaption_->all_dates().size();
    vector<double> const& e = pieces.e;
    hjm_kernels::work     storage(2 * n, uninitialized);
    double*               density = storage.data();
    double*               along   = storage.data(n);  // per date: the adjoint of d_j
    for (size_t j = 0; j < n; ++j)
    {
        density[j] = (0.5 * pieces.d[j]) * -pieces.d[j];
        along[j]   = 0.0;
    }
    vector_math::exp(density, density, n);
    for (size_t j = 0; j < n; ++j)
        density[j] *= normal_density_scale;
    auto const sq = [&](size_t j) {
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
        double const tau = float_dcfs_[i];
        if (p == t)
        {
            along[s] -= (tau * Y) * P0[s] * density[s];
            along[p] += tau * Y * P0[p] * density[p];
            continue;
        }
        auto const   combined = [&](size_t k) { return D(s, k) + D(p, k) - D(t, k); };
        double       c_sum    = 0.0;
        for (size_t k = 0; k < f; ++k)
            c_sum += combined(k) * combined(k);
        double const d_m  = hjm_swaption_details::distance(combined, x, e);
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
            Dbar(s, k) += ubar * (D(p, k) - D(t, k));
            Dbar(p, k) += ubar * (D(s, k) - D(t, k));
            Dbar(t, k) += ubar * (2.0 * D(t, k) - D(s, k) - D(p, k));
        }
        along[s] += mbar;
        along[p] += mbar + c1 * density[p];
        along[t] -= mbar;
    }
    for (size_t j = fixed_pay.size(); j-- > 0;)
    {
        size_t const q = fixed_pay[j];
        along[q] += (Y * strike) * fixed_dcfs_[j] * P0[q] * density[q];
    }
    for (size_t j = 0; j < n; ++j)
        for (size_t k = 0; k < f; ++k)
            Dbar(j, k) += along[j] * e[k];
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

void calibration_ir_hjm_swaption::value_aad(double Y, double strike, model_markovian_hjm const& model,
                                            vector<double> const& x, double* adjoints) const
{
    hjm_swaption_details::check_adjoints(adjoints);
    hjm_swaption_details::check_strike("value_aad", strike);
    size_t const      n = swaption_->all_dates().size(), f = model.number_of_factors();
    hjm_kernels::work storage(2 * n * f);
    matrix<double>    D    = storage.matrix_view(0, n, f);
    matrix<double>    Dbar = storage.matrix_view(n * f, n, f);
    model.decompose(D, swaption_->expiry(), swaption_->all_dates(), true);
    if (swaption_->is_caplet())
        caplet_value_aad(Y, strike, D, Dbar);
    else
    {
        check_state("value_aad", model, x, nullptr);
        // The boundary and its normal are held: the gradient is the one the search returned at x.
        swap_in_state     swap(*swaption_, strike, D);
        hjm_kernels::work gradient(f);
        vector<double>    g = gradient.vector_view(0, f);
        swap.value(x);
        swap.gradient(x, g);
        value_from_boundary_aad(Y, strike, D, x, g, Dbar);
    }
    model.decompose_aad(Dbar, swaption_->expiry(), swaption_->all_dates(), adjoints, true);
}

bool calibration_ir_hjm_swaption::price_adjoint(double vbar, double vol, double strike, vector<double> const& x,
                                                double& Y) const
{
    // Zero, negative, non-finite and the 10000 that stands for a non-finite price: no derivative to carry.
    if (!(vol > 0.0) || !std::isfinite(vol) || vol == 10000.0)
        return false;
    if (!swaption_->is_caplet())
        for (double const xk : x)
            if (!std::isfinite(xk))
                return false;
    Y                 = vbar;
    double const vega = swaption_->implied_volatility_aad(Y, vol, strike);
    // A vega that underflowed far from the money.
    return std::abs(vega) > 0.0 && std::isfinite(Y);
}

void calibration_ir_hjm_swaption::implied_volatility_aad(double vbar, double vol, double strike,
                                                         model_markovian_hjm const& model, vector<double> const& x,
                                                         double* adjoints) const
{
    double Y = 0.0;
    if (price_adjoint(vbar, vol, strike, x, Y))
        value_aad(Y, strike, model, x, adjoints);
}

}  // namespace quvira
