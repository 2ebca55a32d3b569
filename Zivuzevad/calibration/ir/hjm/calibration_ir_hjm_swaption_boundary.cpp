#include <algorithm>
#include <cmath>
#include <limits>

#include "Core/logger.h"
#include "Vectorization/normalcdf.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_search.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"
#include "Zivuzevad/calibration/ir/hjm/factor_exponent.h"

namespace quvira
{
using hjm_swaption_details::swap_in_state;

namespace
{
void log_missed(double v)
{
    if (logger::GetCurrentVerbosityCutoff() >= 0)
        logger::LogF(0, hjm_swaption_details::file, 767, " pv: %f:", v);
}

double squared_norm(matrix<double> const& D, size_t i)
{
    double sum = 0.0;
    for (size_t k = 0, f = D.columns(); k < f; ++k)
        sum += D(i, k) * D(i, k);
    return sum;
}
}  // namespace

int calibration_ir_hjm_swaption::exercise_boundary(swap_in_state& swap, vector<double>& x, vector<double>& g,
                                                    matrix<double>& H, matrix<double> const& D,
                                                    size_t max_iterations, double tolerance) const
{
    hjm_boundary::search_rules const    rules{tolerance, &log_missed, true};
    hjm_boundary::search<swap_in_state> search(swap, D, rules, D.columns());
    return search.run(x, g, H, max_iterations, tolerance);
}

void calibration_ir_hjm_swaption::locate_dates(matrix<double> const& D, vector<double> const& x,
                                               vector<double> const& g, boundary_pieces& pieces) const
{
    pieces.on_boundary = !(hjm_swaption_details::unit_normal(g, pieces.e) < std::numeric_limits<double>::epsilon());
    if (!pieces.on_boundary)
        return;
    for (size_t j = 0, n = swaption_->all_dates().size(); j < n; ++j)
        pieces.d[j] = hjm_swaption_details::distance([&](size_t k) { return D(j, k); }, x, pieces.e);
}

double calibration_ir_hjm_swaption::price_at_boundary(double strike, matrix<double> const& D, swap_in_state& swap,
                                                     vector<double> const& x, vector<double> const& g,
                                                     boundary_pieces& pieces, int one_sign) const
{
    // A strike beyond the rates the model reaches: the option is the forward swap or nothing, and moves with no
    // loading (pieces say: off the boundary). With several factors a line of one sign proves less, but the search
    // found no zero either, and a payer's value grows without end along that line wherever it can cross zero.
    if (one_sign != 0)
    {
        pieces.on_boundary = false;
        return one_sign > 0 ? swaption_->value(strike, swaption_->dfs()) : 0.0;
    }
    locate_dates(D, x, g, pieces);
    // The swap does not depend on the state: the option is worth the swap or nothing.
    if (!pieces.on_boundary)
        return std::max(swap.value(x), 0.0);
    return value_from_boundary(strike, D, x, pieces);
}

// Each cash flow at date j weighs P0_j N(-d_j), d_j = (D_j + x).e: the curve value times the probability, under
// date j's measure, of the half space {z : e.(z - x) >= 0}.
double calibration_ir_hjm_swaption::value_from_boundary(double strike, matrix<double> const& D,
                                                       vector<double> const& x, boundary_pieces& pieces) const
{
    size_t const  f   = pieces.e.size(), n = swaption_->all_dates().size();
    double const* cdf = pieces.cdf;
    for (size_t j = 0; j < n; ++j)
        pieces.cdf[j] = -pieces.d[j];
    normalcdf(pieces.cdf, pieces.cdf, n);

    auto const& P0          = swaption_->dfs();
    auto const& fixed_pay   = swaption_->fixed_pay_index();
    auto const& float_start = swaption_->float_start_index();
    auto const& float_end   = swaption_->float_end_index();
    auto const& float_pay   = swaption_->float_pay_index();

    double fixed = 0.0;
    for (size_t i = 0; i < fixed_pay.size(); ++i)
        fixed += fixed_dcfs_[i] * P0[fixed_pay[i]] * cdf[fixed_pay[i]];
    double price = fixed * -strike;

    for (size_t i = 0; i < float_pay.size(); ++i)
    {
        size_t const s = float_start[i], t = float_end[i], p = float_pay[i];
        double const tau = float_dcfs_[i];
        if (p == t)
        {
            price += tau * (P0[s] * cdf[s] - P0[p] * cdf[p]);
            continue;
        }
        // A payment apart from the end date: the ratio of the start and end bonds paid at p, whose combined row
        // D_s + D_p - D_t carries the measure change and u = (D_t - D_s).(D_t - D_p) its convexity.
        auto const   combined = [&](size_t k) { return D(s, k) + D(p, k) - D(t, k); };
        double       u_sum    = 0.0;
        for (size_t k = 0; k < f; ++k)
            u_sum += combined(k) * combined(k);
        double const u   = 0.5 * (u_sum + squared_norm(D, t) - squared_norm(D, p) - squared_norm(D, s));
        double const G   = std::exp(std::clamp(u, hjm_kernels::exponent_floor, hjm_kernels::exponent_ceiling));
        double const c   = (P0[s] / P0[t]) * G;
        double const d_m = hjm_swaption_details::distance(combined, x, pieces.e);
        price += (tau * P0[p]) * (c * normalcdf(-d_m) - cdf[p]);
    }
    return price;
}
}  // namespace quvira
