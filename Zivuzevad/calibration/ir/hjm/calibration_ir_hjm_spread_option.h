#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Instrument/interest_rate_spread.h"
#include "Market/discount_curve.h"
#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Util/tenor.h"
#include "Vectorization/matrix.h"
#include "Vectorization/tensor.h"
#include "Vectorization/vector.h"
#include "Zivuzevad/export.h"

namespace quvira
{
class model_markovian_hjm;

// A European option on the CMS spread w_long S_long - w_short S_short of two swaps starting at the expiry, paid at
// the expiry, priced in closed form in the space of the HJM model's independent Gaussian factors at the expiry.
//
// The model discount factors of the spread's dates are lognormal in a state x ~ N(-D_0, I) (model_dfs), D the
// decomposition on the spread's dates. The price is P0 E[(S - K)+], P0 the discount factor to the expiry: the
// exercise boundary {S(x) = K} is found by the safeguarded search, linearised into a half space, and each swap
// rate's expectation over it is a Gaussian integral of its floating leg over an annuity expanded to third order
// around a reference point on the boundary's normal (annuity_approximation). One factor loses only the annuity
// expansion's error; several also the curvature of the boundary.
//
// The spread's dates are the long swap's; the short swap's are their first entries, with the same discount
// factors, so that a position in either swap is a row of D and an entry of the spread's dfs(): checked on
// construction. Immutable; every operation is const and re-entrant.
class ZIVUZEVAD_EXPORT calibration_ir_hjm_spread_option
{
public:
    // The arguments after the curve go to interest_rate_spread unchanged: expiry, long end, short end, schedule
    // period, day count, long and short weights. `use_forward_measure` picks the decomposition relative to the
    // expiry (true) or to the valuation date (false; relative to the expiry all the same, and `root` with it, where
    // the states centre more than 3 deviations from the origin or a factor has decayed below 2^-20 by the expiry).
    calibration_ir_hjm_spread_option(std::shared_ptr<discount_curve const> const& curve, datetime const& date1,
                                     datetime const& date2, datetime const& date3, tenor const& period,
                                     std::shared_ptr<day_count_convention const> const& day_count, double weight1,
                                     double weight2, bool use_forward_measure);

    std::shared_ptr<interest_rate_spread const> const& calibration_spread_option() const
    {
        return calibration_spread_option_;
    }
    bool use_forward_measure() const { return use_forward_measure_; }

    // The price of the call (or put) on the spread at `strike`. `root` (one entry per factor) is where the boundary
    // search starts and receives the boundary state; `gradient` the spread's gradient there. A spread that does not
    // move with the state is worth P0 max(+-(S - K), 0).
    double value(double strike, model_markovian_hjm const& model, vector<double>& root, vector<double>& gradient,
                 bool is_call, size_t max_iterations, double tolerance) const;

    // The two roots r of (r - p)(r - s) = 1, p = u'Hu / G.u with G and H the spread's gradient and Hessian at
    // `root`, u = `direction`, s = `distance`; the larger first. Leaves the model discount factors of `root` and
    // the spread's sensitivities to their logs in the two vectors (sized n by the caller). A direction orthogonal
    // to the gradient has no finite roots: Error.
    std::pair<double, double> reference_root(vector<double> const& root, std::vector<double>& discount_factors,
                                             std::vector<double>& value_adjoint, vector<double> const& direction,
                                             matrix<double> const& decomposition, double distance) const;

    // The normal volatility of the option from a second-order expansion of the spread around state = -D_0 (the
    // state is overwritten with it), or 0.0 below intrinsic value or for a spread that does not move.
    double value_henrard_experimental(double forward, double strike, matrix<double> const& decomposition,
                                      vector<double>& state, bool is_call) const;

    // The swap's annuity A at x with g = -grad log A, H = -1/2 Hess log A and T = -1/6 the third derivatives of
    // log A there (T {nf, nf, nf}, H nf x nf, g nf, nf = x.size(), sized by the caller); returns A exp(g.x), the
    // value at the origin of the first-order exponential form. nf = 0 leaves the outputs untouched.
    double annuity_approximation(tensor<double>& third, matrix<double>& second, vector<double>& first,
                                 vector<double> const& x, matrix<double> const& decomposition,
                                 std::shared_ptr<interest_rate_swap const> const& swap) const;

    // The expected spread w_long E[S_long] - w_short E[S_short] under the expiry's measure, by the annuity
    // expansion; `state` only fixes the factor count.
    double spread(model_markovian_hjm const& model, vector<double> const& state) const;

    // One curvature-corrected Newton step from the origin towards the boundary of `strike`.
    void initial_root(vector<double>& x, double strike, model_markovian_hjm const& model) const;

private:
    friend struct calibration_ir_hjm_spread_option_access;

    // +1 or -1 when the search found no zero and the spread kept that side of the strike along the line it then
    // tried, else 0.
    int    exercise_boundary(vector<double>& root, vector<double>& gradient, matrix<double>& hessian_work,
                             double strike, matrix<double> const& decomposition, size_t max_iterations,
                             double tolerance) const;
    double swap_option_term(matrix<double> const& decomposition, vector<double> const& root,
                            vector<double> const& reference_point, vector<double> const& gradient,
                            std::shared_ptr<interest_rate_swap const> const& swap, bool is_call) const;
    double swap_rate_expansion(matrix<double> const& decomposition, vector<double> const& state,
                               vector<double> const& z, std::shared_ptr<interest_rate_swap const> const& swap) const;

    void           check_alignment() const;
    void           check_state(char const* function, model_markovian_hjm const& model, vector<double> const& x,
                               vector<double> const* g) const;
    matrix<double> decomposition(model_markovian_hjm const& model) const;

    std::shared_ptr<interest_rate_spread const> calibration_spread_option_;
    bool                                        use_forward_measure_;
};
}  // namespace quvira
