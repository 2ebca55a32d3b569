#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Util/bachelier.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "fast_reversion_references.h"
#include "spread_option_support.h"

namespace quvira
{
using namespace spread_test;

namespace
{
// A model of constant speeds and volatilities, the expiries and the strikes' distances from the forward spread,
// and the error allowed beyond the reference's own (3 standard errors for Monte Carlo).
struct moneyness_row
{
    std::vector<double>      speeds, volatilities;
    double                   rho;
    std::vector<char const*> expiries;
    std::vector<double>      shifts;
    double                   tolerance;
    bool                     forward_measure = true;
};
}  // namespace

// The 10Y - 2Y spread option deep in and out of the money: calls and puts 200 and 500bp either side of the forward,
// expiries 1Y and 5Y. One factor (volatility 100bp, speed 0.03, and 0, where the spread hardly moves) against
// quadrature of the payoff on Hull-White's bonds: the spread, a bounded function of one Gaussian, may stay on one
// side of the strike in every state, where the price used to go negative or vanish (-0.0172 for ~0, 0 for 0.0485);
// now the forward's intrinsic value or nothing. The error left is the annuity expansion's in the forward spread
// (measured 1.1e-7 at 5Y, 5e-9 at 1Y; 2.3e-6 at 30Y). Two factors against the Monte Carlo of the payoff on the
// G2++ bonds (10^5 antithetic pairs, seed 987654321) within 3 standard errors and that error; with correlation
// 0.99 (speeds 0.03 and 0.1, 100bp each) the spread is almost one Gaussian's and the option far from the forward
// used to be worth nothing or less (0 for 0.0495 at 1Y, 500bp in the money), and the expansion's error doubles with
// the volatility (2e-6 measured).
// Fast mean reversion over long horizons (speed x expiry up to 600, 200bp either side and at the money): the pricer
// reads the model only through its decomposition, exact there, and matches the quadrature to 1e-13 (prices down
// to 5e-6); at the money the driver's volatility, on a model of the spread's own dates, is the pricer's.
TEST(calibration_ir_hjm_spread_option_moneyness, deep_in_and_out_of_the_money_against_quadrature_and_monte_carlo)
{
    std::vector<double> const far{-0.05, -0.02, 0.02, 0.05}, near{-0.02, 0.0, 0.02};
    std::vector<char const*> const short_expiries{"1Y", "5Y"}, long_expiries{"1Y", "10Y", "30Y"};
    std::vector<moneyness_row> rows{{{0.03}, {0.01}, 0.0, short_expiries, far, 3e-7},
                                    {{0.0}, {0.01}, 0.0, short_expiries, far, 3e-7},
                                    {{0.03, 0.5}, {0.009, 0.012}, -0.6, short_expiries, far, 3e-7},
                                    {{0.03, 0.1}, {0.01, 0.01}, 0.99, short_expiries, far, 3e-6},
                                    {{0.03}, {0.01}, 0.0, {"10Y", "30Y"}, near, 3e-6},
                                    {{0.03}, {0.01}, 0.0, {"10Y", "30Y"}, near, 3e-6, false}};
    for (bool const forward_measure : {true, false})
    {
        rows.push_back({{0.03, 3.0}, {0.01, 0.01}, -0.6, long_expiries, near, 3e-6, forward_measure});
        rows.push_back({{0.3}, {0.01}, 0.0, {"20Y", "30Y"}, near, 3e-10, forward_measure});
        for (double const speed : {1.0, 3.0, 10.0, 20.0})
            rows.push_back({{speed}, {0.01}, 0.0, long_expiries, near, 1e-12, forward_measure});
    }
    for (auto const& row : rows)
        for (char const* expiry : row.expiries)
        {
            auto const     model  = constant_model(row.speeds, row.volatilities, row.rho);
            auto const     option = spread_option(expiry, row.forward_measure);
            auto const&    spread = *option.calibration_spread_option();
            size_t const   f      = model.factors();
            bool const     two    = f == 2;
            vector<double> origin(f, 0.0);
            double const   F = option.spread(*model, origin);
            ASSERT_EQ(spread.long_swap()->all_dates(), spread.all_dates());
            auto const samples =
                two ? sample_rates(option,
                                   calibration_test::g2_loadings(*spread.long_swap(), row.speeds, row.volatilities,
                                                                 row.rho),
                                   100000)
                    : rate_samples{};
            for (double const shift : row.shifts)
                for (bool const call : {true, false})
                {
                    double const   K = F + shift;
                    vector<double> root(f, 0.0), g(f, 0.0);
                    option.initial_root(root, K, *model);
                    double const price = option.value(K, *model, root, g, call, 20, 1e-13);
                    SCOPED_TRACE("speeds " + std::to_string(row.speeds[0]) +
                                 (two ? ", " + std::to_string(row.speeds[1]) : "") + ", " + expiry + ", K - F " +
                                 std::to_string(shift) + (call ? " call" : " put") +
                                 (row.forward_measure ? "" : ", from the valuation date"));
                    EXPECT_GE(price, 0.0);
                    if (two)
                    {
                        auto const mc = expectation(samples, [&](double L, double S) {
                            return std::max(call ? L - S - K : K - (L - S), 0.0);
                        });
                        EXPECT_NEAR(price, mc.mean, 3 * mc.standard_error + row.tolerance);
                    }
                    else
                        EXPECT_NEAR(price,
                                    one_factor_quadrature(option, {row.speeds[0], row.volatilities[0]}, K, call),
                                    row.tolerance);
                    if (shift != 0.0 || !call)
                        continue;
                    std::shared_ptr<parameter_markovian_hjm const> shared(model.parameter.get(), [](auto const*) {});
                    double const vol = calibration_ir_hjm::cms_spread_pricing_experimental(
                        valuation, after(valuation, expiry), shared, flat_curve(0.03), row.forward_measure);
                    double const T = spread.expiry_double(), P0 = spread.dfs()[0];
                    EXPECT_NEAR(vol, bachelier::implied_volatility(F, F, T, price, P0, 1.0), 1e-9 * vol);
                }
        }
}
}  // namespace quvira
