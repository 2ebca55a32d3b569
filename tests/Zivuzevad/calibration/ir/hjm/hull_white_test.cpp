/*
 * Checks the swaption target against closed-form prices from a jamshidian instance on a flat 2.5%
 * curve, using a one-factor constant_model built from the same two values. A caplet must equal a
 * scaled bond put, and each swaption must match both the payer and the receiver price. The state
 * and gradient vectors pass through value and must not be disturbed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration_access.h"
#include "calibration_fixture.h"
#include "swaption_references.h"

namespace quvira
{
using namespace calibration_test;

namespace
{
// Shared by both tests, so the closed form and constant_model always use the same pair of values.
jamshidian const hw{0.06, 0.011};

TEST(calibration_ir_hjm_swaption_hull_white, caplets_are_bond_puts)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({hw.k}, {hw.s});
    vector<double>       x(1, 0.37), g(1, -2.0);
    for (auto const& [expiry, frequency] : std::vector<std::pair<char const*, char const*>>{
             {"1Y", "3M"}, {"3Y", "6M"}, {"7Y", "1Y"}})
        for (double const shift : {-0.01, 0.0, 0.015})
        {
            auto const   t     = target(curve, expiry, frequency, frequency);
            auto const&  swap  = *t.swaption();
            double const K     = t.swap_rate() + shift;
            double const tau   = swap.fixed_leg_instrument()->dcf(0);
            double const T     = years(swap.expiry()), S = years(swap.end());
            // A caplet paying K·tau is (1 + K·tau) bond puts struck at 1/(1 + K·tau) on the bond
            // from T to S. For example, K = 0.025 and tau = 0.25 give a scale of 1.00625 and a
            // strike near 0.99379.
            double const truth = (1.0 + K * tau) * hw.bond_option(T, S, swap.dfs()[0], swap.dfs()[1], 1.0 / (1.0 + K * tau), -1.0);
            double const price = t.value(K, *model, x, g, 20, 1e-10);
            // The tolerance is relative to the closed form, so out-of-the-money strikes with small
            // prices are held just as tightly.
            EXPECT_NEAR(price, truth, 1e-13 * truth) << expiry << " " << shift;
            // The caplet volatility is the payment bond's loading over sqrt(T).
            auto const D = decomposition(t, *model);
            EXPECT_NEAR(std::abs(D(1, 0)), std::sqrt(hw.variance(T)) * hw.B(T, S), 1e-16);
        }
    EXPECT_EQ(x[0], 0.37);  // a caplet leaves the state and the gradient alone
    EXPECT_EQ(g[0], -2.0);
}

TEST(calibration_ir_hjm_swaption_hull_white, swaptions_match_jamshidian)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({hw.k}, {hw.s});
    for (char const* expiry : {"1Y", "5Y"})
        for (char const* length : {"1Y", "10Y"})
            for (char const* frequency : {"3M", "1Y"})
                for (double const shift : {-0.01, 0.0, 0.01})
                {
                    auto const   t     = target(curve, expiry, length, frequency);
                    auto const&  swap  = *t.swaption();
                    double const K     = t.swap_rate() + shift;
                    vector<double> x(1, 0.0), g(1);
                    // The root search starts from initial_root at this strike; value then refines
                    // x with at most 20 iterations to 1e-10.
                    t.initial_root(x, K, *model);
                    double const payer = t.value(K, *model, x, g, 20, 1e-10);
                    SCOPED_TRACE(std::string(expiry) + "x" + length + " " + frequency + " " + std::to_string(shift));
                    // Here the -1.0 argument gives the closed form that is compared with the payer
                    // value, and +1.0 gives the receiver.
                    EXPECT_NEAR(payer, hw.swaption(swap, K, -1.0), 1e-10);
                    // Parity: the receiver is the payer less the swap.
                    EXPECT_NEAR(payer - swap.value(K, swap.dfs()), hw.swaption(swap, K, 1.0), 1e-10);
                }
}
}  // namespace
}  // namespace quvira
