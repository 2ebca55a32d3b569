#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Vectorization/normalcdf.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_search.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
using hjm_spread_details::dot;
using hjm_spread_details::file;
using hjm_spread_details::spread_in_state;

namespace
{
constexpr double eps = std::numeric_limits<double>::epsilon();
}

calibration_ir_hjm_spread_option::calibration_ir_hjm_spread_option(
    std::shared_ptr<discount_curve const> const& curve, datetime const& date1, datetime const& date2,
    datetime const& date3, tenor const& period, std::shared_ptr<day_count_convention const> const& day_count,
    double weight1, double weight2, bool use_forward_measure)
    : calibration_spread_option_(
          std::make_shared<interest_rate_spread>(curve, date1, date2, date3, period, day_count, weight1, weight2)),
      use_forward_measure_(use_forward_measure)
{
    check_alignment();
}

// The pricing reads a swap's positions as rows of the spread's decomposition and entries of the spread's
// discount factors: each swap's dates must open the spread's, with the same discount factors.
void calibration_ir_hjm_spread_option::check_alignment() const
{
    auto const& spread = *calibration_spread_option_;
    for (auto const* swap : {spread.long_swap().get(), spread.short_swap().get()})
    {
        auto const& dates = swap->all_dates();
        auto const& dfs   = swap->dfs();
        bool const  fits  = dates.size() <= spread.all_dates().size() &&
                           std::equal(dates.begin(), dates.end(), spread.all_dates().begin()) &&
                           std::equal(dfs.begin(), dfs.end(), spread.dfs().begin());
        if (!fits)
            details::check_fail("calibration_ir_hjm_spread_option", file, __LINE__,
                                make_check_message("a swap's ", dates.size(),
                                                   " dates and discount factors must open the spread's ",
                                                   spread.all_dates().size()));
    }
}

void calibration_ir_hjm_spread_option::check_state(char const* function, model_markovian_hjm const& model,
                                                   vector<double> const& x, vector<double> const* g) const
{
    size_t const f = model.number_of_factors();
    if (x.size() != f || (g && g->size() != f))
        details::check_fail(function, file, __LINE__,
                            make_check_message("expected a state", g ? " and a gradient" : "", " of ", f,
                                               " entries, one per factor, got ", x.size(), g ? " and " : "",
                                               g ? std::to_string(g->size()) : ""));
}

// Relative to the valuation date the states centre on -D_0, while the search starts from the origin and the
// expansion is built for a centre there: once the centre is a few standard deviations away the price drifts off
// (1e-7 at 4, 4e-4 at 30 measured), and once a factor has decayed by the expiry the loadings I(T_j) L grow like
// its inverse and their differences cancel. There the rows relative to the expiry serve: the same bonds in every
// state shifted by D_0, so the same price in exact arithmetic.
matrix<double> calibration_ir_hjm_spread_option::decomposition(model_markovian_hjm const& model) const
{
    auto const&    spread = *calibration_spread_option_;
    datetime const t      = spread.expiry();
    size_t const   f      = model.number_of_factors();
    matrix<double> D(spread.all_dates().size(), f);
    bool           from_expiry = use_forward_measure_;
    if (!from_expiry)
    {
        vector<double> decay(f);
        model.decay(t, model.date_offset(t), decay);
        from_expiry = std::any_of(decay.begin(), decay.end(), [](double d) { return d < 0x1p-20; });
    }
    model.decompose(D, t, spread.all_dates(), from_expiry);
    if (!from_expiry && std::sqrt(hjm_spread_details::squared_row(D, 0)) > 3.0)
        model.decompose(D, t, spread.all_dates(), true);
    return D;
}

int calibration_ir_hjm_spread_option::exercise_boundary(vector<double>& root, vector<double>& gradient,
                                                         matrix<double>& hessian_work, double strike,
                                                         matrix<double> const& D, size_t max_iterations,
                                                         double tolerance) const
{
    spread_in_state                       spread(*calibration_spread_option_, strike, D);
    hjm_boundary::search_rules const      rules{eps, nullptr, true};
    hjm_boundary::search<spread_in_state> search(spread, D, rules, D.columns());
    return search.run(root, gradient, hessian_work, max_iterations, tolerance);
}

std::pair<double, double> calibration_ir_hjm_spread_option::reference_root(vector<double> const& root,
                                                                           std::vector<double>& discount_factors,
                                                                           std::vector<double>& value_adjoint,
                                                                           vector<double> const& direction,
                                                                           matrix<double> const& D,
                                                                           double distance) const
{
    auto const&  spread = *calibration_spread_option_;
    size_t const n      = spread.dfs().size();
    if (direction.size() != root.size() || D.columns() != root.size() || value_adjoint.size() != n)
        details::check_fail("reference_root", file, __LINE__,
                            make_check_message("expected a root and a direction of one entry per column of the ",
                                               D.columns(), "-column decomposition and ", n,
                                               " sensitivities, got ", root.size(), ", ", direction.size(), " and ",
                                               value_adjoint.size()));
    model_dfs(discount_factors, root, D, spread.dfs());
    std::fill(value_adjoint.begin(), value_adjoint.end(), 0.0);
    spread.value_aad(value_adjoint, 1.0, discount_factors);
    size_t const   f = root.size();
    vector<double> G(f);
    matrix<double> Hs(f, f);
    interest_rate_swap::gradient(G, D, value_adjoint);
    spread.hessian(Hs, 1.0, D, discount_factors);
    // Within rounding of orthogonal, the roots would be rounding noise.
    double const a = dot(G, direction, f);
    if (!(std::abs(a) > eps * std::sqrt(dot(G, G, f))) || !std::isfinite(a))
        details::check_fail("reference_root", file, __LINE__,
                            make_check_message("the direction must not be orthogonal to the spread's gradient, got ",
                                               "a projection of ", a));
    double const b = hjm_spread_details::quadratic(direction, Hs, direction, f);
    double const p = b / a;
    double const w = std::sqrt((p - distance) * (p - distance) + 4.0);
    return {(p + distance + w) * 0.5, (p + distance - w) * 0.5};
}

double calibration_ir_hjm_spread_option::value(double strike, model_markovian_hjm const& model,
                                               vector<double>& root, vector<double>& gradient, bool is_call,
                                               size_t max_iterations, double tolerance) const
{
    check_state("value", model, root, &gradient);
    auto const&          spread = *calibration_spread_option_;
    matrix<double> const D      = decomposition(model);
    size_t const         n = D.rows(), f = D.columns();
    // A state that went non-finite would never compare better than anything: start afresh.
    if (std::any_of(root.begin(), root.end(), [](double x) { return !std::isfinite(x); }))
        initial_root(root, strike, model);
    matrix<double> Hs(f, f);
    int const      one_sign = exercise_boundary(root, gradient, Hs, strike, D, max_iterations, tolerance);

    double const sign = is_call ? 1.0 : -1.0;
    double const P0   = spread.dfs()[0];
    // The spread stays on one side of the strike in every state that counts (it is bounded: at extreme rates both
    // swap rates tend to one over their first coupon's fraction): the option is the forward's intrinsic value or
    // nothing, where the half space would put a boundary where there is none. With one factor the search's line
    // is the whole space; with more, the line of the spread's steepest change through the origin must agree.
    auto const beyond_reach = [&] {
        spread_in_state in_state(spread, strike, D);
        return f == 1 || hjm_boundary::one_sign_along_gradient(in_state, f, tolerance, one_sign);
    };
    if (one_sign != 0 && beyond_reach())
        return sign * one_sign > 0.0 ? sign * P0 * (this->spread(model, root) - strike) : 0.0;
    double const norm = std::sqrt(dot(gradient, gradient, f));
    if (norm < eps)
    {
        // The spread does not move with the state: the option is worth its intrinsic value.
        spread_in_state in_state(spread, strike, D);
        return P0 * std::max(sign * in_state.value(root), 0.0);
    }

    size_t const   k0 = spread.long_swap()->float_start_index()[0];
    vector<double> u(f);
    for (size_t k = 0; k < f; ++k)
        u[k] = (1.0 / norm) * gradient[k];
    double s = std::sqrt(dot(root, root, f));
    if (dot(root, gradient, f) <= 0.0)
        s = -s;
    std::vector<double> scratch_dfs(n, 0.0), scratch_adjoint(n, 0.0);
    auto const [r1, r2] = reference_root(root, scratch_dfs, scratch_adjoint, u, D, s);
    double const   r    = is_call ? std::max(r2, r1) : std::min(r2, r1);
    vector<double> z(f);
    for (size_t k = 0; k < f; ++k)
        z[k] = r * u[k];
    if (!is_call)
        for (size_t k = 0; k < f; ++k)
            u[k] = -u[k];

    double const T_long  = swap_option_term(D, root, z, gradient, spread.long_swap(), is_call);
    double const T_short = swap_option_term(D, root, z, gradient, spread.short_swap(), is_call);
    double       d       = 0.0;
    for (size_t k = 0; k < f; ++k)
        d += (root[k] + D(k0, k)) * u[k];
    // Far out of the money the terms cancel to a crumb of rounding, which may be negative: an option is worth at
    // least nothing.
    return std::max(sign * P0 *
                        (spread.long_weight() * T_long - spread.short_weight() * T_short - strike * normalcdf(-d)),
                    0.0);
}

void calibration_ir_hjm_spread_option::initial_root(vector<double>& x, double strike,
                                                    model_markovian_hjm const& model) const
{
    check_state("initial_root", model, x, nullptr);
    matrix<double> const D = decomposition(model);
    spread_in_state      spread(*calibration_spread_option_, strike, D);
    hjm_boundary::newton_from_origin(spread, x);
}
}  // namespace quvira
