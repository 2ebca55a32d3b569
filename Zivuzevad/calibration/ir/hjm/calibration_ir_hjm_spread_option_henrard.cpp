#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/check.h"
#include "Core/check_message.h"
#include "Math/normal_distribution.h"
#include "Util/bachelier.h"
#include "Vectorization/normalcdf.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option_internal.h"

namespace quvira
{
using namespace hjm_spread_details;

// The spread expanded to second order in the state around the forward point m0 = -D_0 and integrated over the
// half space beyond its linear zero: E[(V0 + U.r + r'Hr)+] with the boundary on the gradient's line.
double calibration_ir_hjm_spread_option::value_henrard_experimental(double forward, double strike,
                                                                    matrix<double> const& M, vector<double>& state,
                                                                    bool is_call) const
{
    size_t const n = M.rows(), f = M.columns();
    // One row per discount factor of the spread: the first row is the forward point.
    if (n != calibration_spread_option_->dfs().size())
        details::check_fail("value_henrard_experimental", file, __LINE__,
                            make_check_message("expected a decomposition of ", calibration_spread_option_->dfs().size(),
                                               " rows, one per date of the spread, got ", n));
    if (state.size() != f)
        details::check_fail("value_henrard_experimental", file, __LINE__,
                            make_check_message("expected a state of ", f, " entries, one per factor, got ",
                                               state.size()));
    auto const&         spread = *calibration_spread_option_;
    std::vector<double> w(n, 0.0), D(n, 0.0);
    vector<double>      U(f), m0(f);
    matrix<double>      H(f, f);
    for (size_t j = 0; j < f; ++j)
    {
        m0[j]    = M(0, j);
        state[j] = -M(0, j);
    }
    model_dfs(D, state, M, spread.dfs());
    double const V0 = spread.value(strike, D);
    spread.value_aad(w, 1.0, D);
    interest_rate_swap::gradient(U, M, w);
    spread.hessian(H, 1.0, M, D);
    double const d0 = spread.dfs()[0];
    double const g  = std::sqrt(dot(U, U, f));
    // A spread that does not move with the state has no optionality.
    if (g < std::numeric_limits<double>::epsilon())
        return 0.0;
    vector<double> e(f);
    for (size_t j = 0; j < f; ++j)
        e[j] = U[j] / g;

    double const p     = dot(e, m0, f);
    double const a     = dot(e, U, f);
    double const b     = quadratic(m0, H, e, f);
    double const kappa = p - V0 / g;
    double const c     = quadratic(e, H, e, f);
    double const rho   = normal_distribution::density(-kappa);
    double const t     = trace(H);
    double const q     = quadratic(m0, H, m0, f);
    double const C     = V0 + 0.5 * t - a * p + 0.5 * q;

    double const L           = is_call ? (a - b) + 0.5 * kappa * c : (a - b) - 0.5 * kappa * c;
    double const probability = is_call ? normalcdf(-kappa) : normalcdf(kappa);
    double const P           = d0 * (C * probability + rho * L);
    double const intrinsic   = is_call ? std::max(forward - strike, 0.0) : std::max(strike - forward, 0.0);
    if (P / d0 - intrinsic < 0.0)
        return 0.0;
    return bachelier::implied_volatility(forward, strike, spread.long_swap()->expiry_double(), P, d0,
                                         is_call ? 1.0 : -1.0);
}
}  // namespace quvira
