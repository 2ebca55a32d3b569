#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Util/bachelier.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/hjm_test_support.h"
#include "spread_option_support.h"

namespace quvira
{
using namespace spread_test;

namespace
{
struct priced
{
    double price;
    vector<double> root, gradient;
};

priced price(calibration_ir_hjm_spread_option const& option, model_markovian_hjm const& model, double K, bool call)
{
    size_t const   f = model.number_of_factors();
    priced         p{0.0, vector<double>(f, 0.0), vector<double>(f, 0.0)};
    option.initial_root(p.root, K, model);
    p.price = option.value(K, model, p.root, p.gradient, call, 20, 1e-13);
    return p;
}

// The Bachelier volatility of an option price on the spread with forward F (numeraire P0, expiry T).
double normal_volatility(double price, double F, double K, double T, double P0, bool call)
{
    return bachelier::implied_volatility(F, K, T, price, P0, call ? 1.0 : -1.0);
}
}  // namespace

// Calls and puts at the money and 50bp either side, one and two factors, expiries 1Y and 5Y, against a Monte
// Carlo of the payoff under the expiry's measure (10^5 antithetic pairs, seed 987654321). The tolerance is
// 3 standard errors plus the expansion's error. Measured with 2 x 10^5 pairs at the money: within 0.001bp of
// normal volatility for one factor, 0.025bp (1Y) and 0.013bp (5Y) for two, all inside one standard error.
TEST(calibration_ir_hjm_spread_option_value, agrees_with_monte_carlo_of_the_payoff)
{
    for (bool const two : {false, true})
        for (char const* expiry : {"1Y", "5Y"})
        {
            auto const     option = spread_option(expiry);
            auto const     model  = two ? two_factors() : one_factor();
            vector<double> x(model.factors(), 0.0);
            double const   F  = option.spread(*model, x);
            auto const     samples = sample_rates(option, *model, 100000);
            for (double const shift : {-0.005, 0.0, 0.005})
                for (bool const call : {true, false})
                {
                    double const K        = F + shift;
                    double const analytic = price(option, *model, K, call).price;
                    auto const   mc       = expectation(samples, [&](double L, double S) {
                        return std::max(call ? L - S - K : K - (L - S), 0.0);
                    });
                    EXPECT_NEAR(analytic, mc.mean, 3 * mc.standard_error + 3e-6)
                        << (two ? "two" : "one") << " factors, " << expiry << ", K - F = " << shift
                        << (call ? " call" : " put");
                }
        }
}

// Call - put = P0 (E[S] - K) up to the two sides' expansion points; a one-leg spread is a CMS caplet.
TEST(calibration_ir_hjm_spread_option_value, parity_and_the_one_leg_caplet)
{
    auto const     option = spread_option("5Y");
    auto const     model  = two_factors();
    vector<double> x(2, 0.0);
    double const   F  = option.spread(*model, x);
    double const   P0 = option.calibration_spread_option()->dfs()[0];
    for (double const K : {F - 0.004, F + 0.002})
        EXPECT_NEAR(price(option, *model, K, true).price - price(option, *model, K, false).price, P0 * (F - K), 2e-6);

    auto const   caplet = spread_option("5Y", true, 1.0, 0.0);
    double const Fc     = caplet.spread(*model, x);
    double const K      = Fc + 0.002;
    auto const   mc     = expectation(sample_rates(caplet, *model, 100000), [&](double L, double) { return std::max(L - K, 0.0); });
    EXPECT_NEAR(price(caplet, *model, K, true).price, mc.mean, 3 * mc.standard_error + 3e-6);
}

TEST(calibration_ir_hjm_spread_option_value, a_spread_that_does_not_move_is_worth_its_intrinsic_value)
{
    auto const     option = spread_option("5Y");
    auto const     still  = constant_model({0.03}, {0.0});
    auto const&    spread = *option.calibration_spread_option();
    double const   F      = spread.long_swap()->swap_rate() - spread.short_swap()->swap_rate();
    double const   P0     = spread.dfs()[0];
    auto const     call   = price(option, *still, F - 0.001, true);
    EXPECT_NEAR(call.price, P0 * 0.001, 1e-15);
    EXPECT_EQ(price(option, *still, F - 0.001, false).price, 0.0);
    EXPECT_TRUE(std::isfinite(call.root[0]));
}

TEST(calibration_ir_hjm_spread_option_value, search_state_carries_over_and_recovers_from_nan)
{
    auto const     option = spread_option("1Y");
    auto const     model  = two_factors();
    vector<double> x(2, 0.0);
    double const   K     = option.spread(*model, x);
    auto           first = price(option, *model, K, true);
    double const   again = option.value(K, *model, first.root, first.gradient, true, 0, 1e-13);
    EXPECT_NEAR(again, first.price, 1e-15);

    vector<double> nan_root(2, std::nan("")), g(2);
    EXPECT_NEAR(option.value(K, *model, nan_root, g, true, 20, 1e-13), first.price, 1e-15);
    EXPECT_TRUE(std::isfinite(nan_root[0]) && std::isfinite(nan_root[1]));

    vector<double> short_gradient(1);
    EXPECT_THROW(option.value(K, *model, x, short_gradient, true, 20, 1e-13), Error);
}

// The second-order expansion prices close to the boundary pricer at the money (within 0.5bp of normal volatility)
// and leaves the forward state in its argument.
TEST(calibration_ir_hjm_spread_option_value, henrard_approximation_is_close_to_value)
{
    auto const     option = spread_option("5Y");
    auto const     model  = two_factors();
    auto const&    spread = *option.calibration_spread_option();
    vector<double> x(2, 0.0);
    double const   F = option.spread(*model, x);
    auto const     D = calibration_ir_hjm_spread_option_access::decomposition(option, *model);
    for (bool const call : {true, false})
    {
        vector<double> state(2, 5.0);
        double const   henrard = option.value_henrard_experimental(F, F, D, state, call);
        EXPECT_EQ(state[0], -D(0, 0));
        EXPECT_EQ(state[1], -D(0, 1));
        double const exact = normal_volatility(price(option, *model, F, call).price, F, F, spread.expiry_double(),
                                               spread.dfs()[0], call);
        EXPECT_NEAR(henrard, exact, 5e-5) << (call ? "call" : "put");
    }
    vector<double> wrong(3);
    EXPECT_THROW(option.value_henrard_experimental(F, F, D, wrong, true), Error);
}

// The driver's at-the-money volatility with two factors against a fine-step (monthly) Monte Carlo of the model
// itself: paths of the short-rate factors to the expiry, then each path's swap rates from its conditional bonds,
// discounted along the path. The one-step covariance of coarse dates would be 18% off at this expiry.
TEST(calibration_ir_hjm_spread_option_driver, two_factor_volatility_agrees_with_a_fine_step_simulation)
{
    using hjm_test::at;
    auto const     parameter = hjm_test::constant_parameter({0.03, 0.5}, {0.009, 0.012}, -0.6);
    auto const     curve     = std::make_shared<flat_discount_curve const>(hjm_test::valuation, 0.03, act365);
    datetime const expiry    = at(5.0);
    std::shared_ptr<parameter_markovian_hjm const> shared(parameter.get(), [](auto const*) {});
    double const vol = calibration_ir_hjm::cms_spread_pricing_experimental(hjm_test::valuation, expiry, shared, curve,
                                                                           true);
    double const other = calibration_ir_hjm::cms_spread_pricing_experimental(hjm_test::valuation, expiry, shared,
                                                                             curve, false);
    EXPECT_GT(vol, 0.0);
    EXPECT_TRUE(std::isfinite(vol));
    EXPECT_NE(vol, other);

    calibration_ir_hjm_spread_option const option(curve, expiry, after(expiry, "10Y"), after(expiry, "2Y"),
                                                  tenor("3M"), act365, 1.0, 1.0, true);
    auto const&               spread = *option.calibration_spread_option();
    std::vector<datetime>     steps;
    for (int m = 0; m <= 60; ++m)
        steps.push_back(at(m / 12.0));
    steps.back() = expiry;
    model_markovian_hjm const simulated(*parameter, hjm_test::valuation, steps, false, {});
    size_t const              paths = 20000;
    matrix<double>            states(3, paths), previous;
    std::mt19937_64           engine(4242);
    for (size_t k = 1; k < steps.size(); ++k)
        simulated.propagate(change_of_measure(), k, hjm_test::correlated_normals(parameter->correlation(), paths, engine),
                            previous, states);
    auto const&         dates = spread.all_dates();
    matrix<double>      bonds(dates.size(), paths);
    vector<double>      log_bond(paths);
    for (size_t j = 0; j < dates.size(); ++j)
    {
        simulated.conditional_price(states, expiry, dates[j], log_bond);
        for (size_t p = 0; p < paths; ++p)
            bonds(j, p) = spread.dfs()[j] / spread.dfs()[0] * std::exp(log_bond[p]);
    }
    vector<double> x(2, 0.0);
    model_markovian_hjm const exact(*parameter, hjm_test::valuation, {}, true, dates);
    double const        K = option.spread(exact, x);
    double              sum = 0.0, square = 0.0;
    std::vector<double> P(dates.size());
    for (size_t p = 0; p < paths; ++p)
    {
        for (size_t j = 0; j < dates.size(); ++j)
            P[j] = bonds(j, p);
        double const payoff = spread.dfs()[0] * std::exp(-states(2, p)) *
                              std::max(spread.long_swap()->swap_rate(P) - spread.short_swap()->swap_rate(P) - K, 0.0);
        sum += payoff;
        square += payoff * payoff;
    }
    double const mean = sum / paths, error = std::sqrt((square / paths - mean * mean) / paths);
    double const T    = spread.expiry_double(), P0 = spread.dfs()[0];
    double const mc   = normal_volatility(mean, K, K, T, P0, true);
    double const band = normal_volatility(mean + 3 * error, K, K, T, P0, true) - mc;
    EXPECT_NEAR(vol, mc, band);
}
}  // namespace quvira
