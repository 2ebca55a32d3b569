#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "spread_option_support.h"

namespace quvira
{
using namespace spread_test;

// The 10Y - 2Y spread option deep in and out of the money: calls and puts 200 and 500bp either side of the forward,
// expiries 1Y and 5Y. One factor (volatility 100bp, speed 0.03, and 0, where the spread hardly moves) against
// quadrature of the payoff: the spread, a bounded function of one Gaussian, may stay on one side of the strike in
// every state, where the price used to go negative or vanish (-0.0172 for ~0, 0 for 0.0485); now the forward's
// intrinsic value or nothing. The error left is the annuity expansion's in the forward spread (measured 1.1e-7 at
// 5Y, 5e-9 at 1Y). Two factors against the Monte Carlo of the payoff (10^5 antithetic pairs, seed 987654321)
// within 3 standard errors and that error; with correlation 0.99 (speeds 0.03 and 0.1, 100bp each) the spread is
// almost one Gaussian's and the option far from the forward used to be worth nothing or less (0 for 0.0495 at 1Y,
// 500bp in the money), and the expansion's error doubles with the volatility (2e-6 measured).
TEST(calibration_ir_hjm_spread_option_moneyness, deep_in_and_out_of_the_money_against_quadrature_and_monte_carlo)
{
    for (int const models : {0, 1, 2, 3})
        for (char const* expiry : {"1Y", "5Y"})
        {
            bool const     two     = models >= 2;
            auto const     option  = spread_option(expiry);
            auto const     model   = models == 3   ? constant_model({0.03, 0.1}, {0.01, 0.01}, 0.99)
                                     : models == 2 ? two_factors()
                                                   : constant_model({models == 0 ? 0.03 : 0.0}, {0.01});
            size_t const   f       = model.factors();
            vector<double> origin(f, 0.0);
            double const   F       = option.spread(*model, origin);
            auto const     samples = sample_rates(option, *model, two ? 100000 : 0);
            for (double const shift : {-0.05, -0.02, 0.02, 0.05})
                for (bool const call : {true, false})
                {
                    double const   K = F + shift;
                    vector<double> root(f, 0.0), g(f, 0.0);
                    option.initial_root(root, K, *model);
                    double const price = option.value(K, *model, root, g, call, 20, 1e-13);
                    SCOPED_TRACE(std::string(two ? "two factors " : models == 0 ? "speed 0.03, " : "speed 0, ") +
                                 (two ? std::to_string(models) + ", " : "") +
                                 expiry + ", K - F " + std::to_string(shift) + (call ? " call" : " put"));
                    EXPECT_GE(price, 0.0);
                    if (two)
                    {
                        auto const mc = expectation(samples, [&](double L, double S) {
                            return std::max(call ? L - S - K : K - (L - S), 0.0);
                        });
                        EXPECT_NEAR(price, mc.mean, 3 * mc.standard_error + (models == 3 ? 3e-6 : 3e-7));
                    }
                    else
                        EXPECT_NEAR(price, one_factor_quadrature(option, *model, K, call), 3e-7);
                }
        }
}
}  // namespace quvira
