#include <gtest/gtest.h>

#include <cmath>

#include "black_karasinski_test_support.h"

namespace quvira
{
using namespace black_karasinski_test;

namespace
{
// The conditional price comes from the same trapezoid on the same weekly grid as the paths, so only
// its own error (a few 1e-9) adds to the Monte-Carlo error.
constexpr double expansion_tolerance = 1e-8;

TEST(model_black_karasinski_monte_carlo, zero_volatility_collapses_to_the_level_curve)
{
    setting const               s(0.0);
    std::vector<datetime> const dates = weekly(78);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    double                       integral = 0.0;
    for (int k = 0; k < 78; ++k)
        integral += std::exp(s.level(k)) * 7.0 / 365.0;

    simulate(model, 78, 4, 7, [&](size_t k, matrix<double> const& states) {
        if (k == 78)
            for (size_t p = 0; p < 4; ++p)
            {
                EXPECT_EQ(states(0, p), 0.0);
                EXPECT_NEAR(states(1, p), integral, 1e-15);
            }
    });
    matrix<double> zero(2, 1);
    vector<double> price(1);
    model.conditional_price(zero, dates.front(), dates.back(), price);
    EXPECT_NEAR(price[0], -integral, 5e-14);
}

// 1e5 paths over 65 weeks (two level changes, one volatility change), the tower at week 39.
void expect_discount_factors_match_the_conditional_price(double sigma)
{
    setting const                s(sigma);
    std::vector<datetime> const  dates = weekly(65);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    size_t const                 paths = 100000;
    vector<double>               price(paths), zero_price(1);
    matrix<double>               zero(2, 1);
    model.conditional_price(zero, dates.front(), dates.back(), zero_price);
    double const expected = std::exp(zero_price[0]);

    sample terminal, tower;
    simulate(model, 65, paths, 42, [&](size_t k, matrix<double> const& states) {
        if (k == 39)
        {
            // E[exp(-I(u)) P(u, T | x(u))] = P(d0, T).
            model.conditional_price(states, dates[39], dates.back(), price);
            for (size_t p = 0; p < paths; ++p)
                tower.add(std::exp(price[p] - states(1, p)));
        }
        if (k == 65)
            for (size_t p = 0; p < paths; ++p)
                terminal.add(std::exp(-states(1, p)));
    });
    EXPECT_NEAR(terminal.mean(), expected, 3.0 * terminal.error() + expansion_tolerance);
    EXPECT_NEAR(tower.mean(), expected, 3.0 * tower.error() + expansion_tolerance);
}

TEST(model_black_karasinski_monte_carlo, discount_factors_match_the_conditional_price_at_volatility_0_2)
{
    expect_discount_factors_match_the_conditional_price(0.2);
}

TEST(model_black_karasinski_monte_carlo, discount_factors_match_the_conditional_price_at_volatility_0_6)
{
    expect_discount_factors_match_the_conditional_price(0.6);
}
}  // namespace
}  // namespace quvira
