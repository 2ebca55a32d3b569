/*
 * Prices one payer swaption or caplet target of the HJM calibration against a Markovian HJM model,
 * and gives back its implied volatility. The constructors check the swap's shape and cache the
 * legs' day count fractions, which every later price reads. value() decomposes the model's factor
 * loadings at the swap's dates into one work block. A caplet then goes straight to Black's formula
 * on row 1 of those loadings. A swaption instead builds the swap in state space, searches for the
 * exercise boundary starting from the caller's x, and prices the flows beyond it.
 * implied_volatility() inverts that price, and initial_root() and swaption_price_approximation()
 * supply a starting state and a first volatility.
 */
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption.h"

#include <cmath>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Util/black_scholes.h"
#include "Zivuzevad/calibration/ir/hjm/boundary_search.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption_internal.h"
#include "Zivuzevad/models/model_markovian_hjm.h"

namespace quvira
{
using hjm_swaption_details::file;
using hjm_swaption_details::swap_in_state;

namespace
{
// Price floor for volatility_of_price: anything at or below it inverts to zero volatility.
constexpr double eps = std::numeric_limits<double>::epsilon();
}

calibration_ir_hjm_swaption::calibration_ir_hjm_swaption(std::shared_ptr<discount_curve const> const& curve,
                                                         datetime const& start, datetime const& end,
                                                         tenor const&                                       frequency,
                                                         std::shared_ptr<day_count_convention const> const& day_count)
    : swaption_(std::make_shared<interest_rate_swap>(curve, start, end, frequency, day_count))
{
    // The check must come before keep_dcfs, which dereferences swaption_ and would otherwise fault
    // on a null swap instead of raising the check's Error.
    check_swap();
    keep_dcfs();
}

calibration_ir_hjm_swaption::calibration_ir_hjm_swaption(std::shared_ptr<interest_rate_swap const> const& swap)
    : swaption_(swap)
{
    check_swap();
    keep_dcfs();
}

// The caplet price reads the payment bond's loadings from row 1 of the decomposition: its swap must run from
// the expiry to that one date.
void calibration_ir_hjm_swaption::check_swap() const
{
    if (!swaption_)
        details::check_fail("calibration_ir_hjm_swaption", file, __LINE__, "swap is null!");
    if (!swaption_->is_caplet())
        return;
    auto const& dates = swaption_->all_dates();
    // caplet_value hard-codes this layout: it reads the payment bond from D row 1 and P0[1], and
    // the start bond from P0[0].
    if (dates.size() != 2 || !(dates[0] == swaption_->expiry()) || swaption_->float_start_index() != std::vector<size_t>{0} ||
        swaption_->fixed_pay_index() != std::vector<size_t>{1})
        details::check_fail("calibration_ir_hjm_swaption", file, __LINE__,
                            make_check_message("a caplet's swap must have exactly the dates [expiry, end], got ",
                                               dates.size(), " dates"));
}

// The legs' fractions of every flow, read by every price and gradient: kept here rather than asked of the legs
// (a checked call into them) each time.
void calibration_ir_hjm_swaption::keep_dcfs()
{
    // fixed_dcfs_[i] lines up with fixed_pay_index()[i], and float_dcfs_[i] with
    // float_pay_index()[i]; the pricing loops rely on this by using one index for both.
    for (size_t i = 0, n = swaption_->fixed_pay_index().size(); i < n; ++i)
        fixed_dcfs_.push_back(swaption_->fixed_leg_instrument()->dcf(i));
    for (size_t i = 0, n = swaption_->float_pay_index().size(); i < n; ++i)
        float_dcfs_.push_back(swaption_->float_leg_instrument()->dcf(i));
}

// g is optional: callers with no gradient vector, such as initial_root and value_aad, pass null
// and only x is checked.
void calibration_ir_hjm_swaption::check_state(char const* function, model_markovian_hjm const& model,
                                              vector<double> const& x, vector<double> const* g) const
{
    size_t const f = model.number_of_factors();
    if (x.size() != f || (g && g->size() != f))
        details::check_fail(function, file, __LINE__,
                            make_check_message("expected a state", g ? " and a gradient" : "", " of ", f,
                                               " entries, one per factor, got ", x.size(),
                                               g ? " and " : "", g ? std::to_string(g->size()) : ""));
}

matrix<double> calibration_ir_hjm_swaption::decomposition(model_markovian_hjm const& model) const
{
    // One row per swap date and one column per factor, taken relative to the expiry, so row 0 (the
    // expiry itself) carries no loading.
    matrix<double> D(swaption_->all_dates().size(), model.number_of_factors());
    model.decompose(D, swaption_->expiry(), swaption_->all_dates(), true);
    return D;
}

double calibration_ir_hjm_swaption::caplet_value(double strike, matrix<double> const& D) const
{
    auto const&  P0      = swaption_->dfs();
    size_t const q       = swaption_->fixed_pay_index()[0];
    size_t const s       = swaption_->float_start_index()[0];
    double const tau_fix = fixed_dcfs_[0];
    double const tau_flt = float_dcfs_[0];
    double       v       = 0.0;
    // v is the payment bond's total variance up to expiry, spread over the factors. For example,
    // loadings (0.03, 0.04) give v = 0.0025, and with T = 1 this gives sigma = 0.05.
    for (size_t k = 0, f = D.columns(); k < f; ++k)
        v += D(1, k) * D(1, k);
    double const T     = swaption_->expiry_double();
    // No time to expiry: the intrinsic value (sigma 0), as the adjoint has it, not 0/0.
    double const sigma = T > 0.0 ? std::sqrt(v / T) : 0.0;
    // fma evaluates strike*tau_fix + tau_flt with a single rounding. With strike 0.03 and both
    // fractions 0.5, a = 0.515 * P0[q].
    double const a     = std::fma(strike, tau_fix, tau_flt) * P0[q];
    double const b     = tau_flt * P0[s];
    return black_scholes::price(a, b, T, sigma, 1.0, -1.0);
}

double calibration_ir_hjm_swaption::value(double strike, model_markovian_hjm const& model, vector<double>& x,
                                         vector<double>& g, size_t max_iterations, double tolerance) const
{
    hjm_swaption_details::check_strike("value", strike);
    size_t const      n = swaption_->all_dates().size(), f = model.number_of_factors();
    // A single allocation holds D (n*f entries) followed by the boundary pieces; a caplet returns
    // before the pieces are used.
    hjm_kernels::work storage(n * f + boundary_pieces::size(n, f));
    matrix<double>    D = storage.matrix_view(0, n, f);
    model.decompose(D, swaption_->expiry(), swaption_->all_dates(), true);
    if (swaption_->is_caplet())
        return caplet_value(strike, D);
    // The pieces start at offset n*f, just after D, so they never overlap the loadings.
    boundary_pieces pieces(storage.data(n * f), n, f);
    swap_in_state   swap(*swaption_, strike, D);
    return swaption_value(strike, model, D, swap, x, g, pieces, max_iterations, tolerance);
}

double calibration_ir_hjm_swaption::swaption_value(double strike, model_markovian_hjm const& model,
                                                  matrix<double> const& D, swap_in_state& swap, vector<double>& x,
                                                  vector<double>& g, boundary_pieces& pieces, size_t max_iterations,
                                                  double tolerance) const
{
    // The check happens before x is read, so a state of the wrong size fails here instead of being
    // reset below.
    check_state("value", model, x, &g);
    // A state that went non-finite would never compare better than anything: start afresh.
    for (double const xk : x)
        if (!std::isfinite(xk))
        {
            initial_root(x, strike, D);
            break;
        }
    size_t const      f = D.columns();
    // H is f-by-f scratch space that the search fills as it iterates; it does not outlive this
    // call.
    hjm_kernels::work storage(f * f);
    matrix<double>    H = storage.matrix_view(0, f, f);
    // A nonzero sign means no zero was found, so price_at_boundary skips locating dates and prices
    // the forward swap or nothing.
    int const         one_sign = exercise_boundary(swap, x, g, H, D, max_iterations, tolerance);
    return price_at_boundary(strike, D, swap, x, g, pieces, one_sign);
}

double calibration_ir_hjm_swaption::implied_volatility(double strike, model_markovian_hjm const& model,
                                                      vector<double>& x, size_t max_iterations,
                                                      double tolerance) const
{
    // No time to expiry: every price inverts to NaN.
    if (!(swaption_->expiry_double() > 0.0))
        details::check_fail("implied_volatility", file, __LINE__,
                            make_check_message("the swaption starts on ", swaption_->expiry().to_string(),
                                               ", on or before the curve's valuation date: it has no volatility"));
    hjm_swaption_details::check_strike("implied_volatility", strike);
    // g only gives value() somewhere to write; implied_volatility discards the gradient.
    hjm_kernels::work storage(x.size());
    vector<double>    g = storage.vector_view(0, x.size());
    return volatility_of_price(value(strike, model, x, g, max_iterations, tolerance), strike);
}

double calibration_ir_hjm_swaption::volatility_of_price(double price, double strike) const
{
    // The order of these tests matters. NaN fails the <= test and is caught by the next line,
    // while -inf satisfies this one and returns 0.
    if (price <= eps)
        return 0.0;
    if (std::isnan(price) || price == std::numeric_limits<double>::infinity())
        return 10000.0;
    // The final argument 1.0 matches the one passed to black_scholes::price in caplet_value.
    return swaption_->implied_volatility(price, strike, 1.0);
}

void calibration_ir_hjm_swaption::initial_root(vector<double>& x, double strike, model_markovian_hjm const& model) const
{
    hjm_swaption_details::check_strike("initial_root", strike);
    // A caplet returns before check_state runs, so for a caplet x may have any size.
    if (swaption_->is_caplet())
        return;
    check_state("initial_root", model, x, nullptr);
    initial_root(x, strike, decomposition(model));
}

void calibration_ir_hjm_swaption::initial_root(vector<double>& x, double strike, matrix<double> const& D) const
{
    swap_in_state swap(*swaption_, strike, D);
    double const  v0 = hjm_boundary::newton_from_origin(swap, x);
    if (hjm_boundary::magnitude(swap.value(x)) > hjm_boundary::magnitude(v0))
        x.fill(0.0);
}

// With Q_i = dP_i/dx_k = -D_ik P_i (row 0, the expiry, does not move), value(S, Q) = A dS/dx_k.
double calibration_ir_hjm_swaption::swaption_price_approximation(model_markovian_hjm const& model) const
{
    matrix<double> const D = decomposition(model);
    size_t const         n = D.rows(), f = D.columns();
    vector<double> const origin(f, 0.0);
    std::vector<double>  P(n, 0.0), Q(n, 0.0);
    // P holds the model's discount factors at the origin state, which is where S and A are
    // evaluated.
    model_dfs(P, origin, D, swaption_->dfs());
    double const S   = swaption_->swap_rate(P);
    double const A   = swaption_->annuity(P);
    double       sum = 0.0;
    for (size_t k = 0; k < f; ++k)
    {
        for (size_t i = 0; i < n; ++i)
            Q[i] = -D(i, k) * P[i];
        // Because value is linear in its bond vector, pricing Q at the rate S gives the derivative
        // A * dS/dx_k, so dividing w by A recovers dS/dx_k.
        double const w = swaption_->value(S, Q);
        sum += (w / A) * (w / A);
    }
    return std::sqrt(sum / swaption_->expiry_double());
}

void hjm_swaption_details::check_strike(char const* function, double strike)
{
    // Both NaN and the infinities are rejected here, which is why every public entry point calls
    // this before pricing.
    if (!std::isfinite(strike))
        details::check_fail(function, file, __LINE__,
                            make_check_message("the strike must be a finite number, got ", strike));
}
}  // namespace quvira
