#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/model_dfs.h"
#include "Zivuzevad/models/hjm_test_support.h"
#include "calibration_access.h"
#include "calibration_fixture.h"
#include "swaption_references.h"

namespace quvira
{
using namespace calibration_test;
using access = calibration_ir_hjm_swaption_access;

namespace
{
// G2++: the half space through the boundary point is an approximation of the curved exercise region. Measured:
// at most 3.8e-8 bp of normal volatility over these nine swaptions (the boundary is nearly flat across the
// probable states), far below the 0.1 bp one might fear.
TEST(calibration_ir_hjm_swaption_two_factors, half_space_error_against_quadrature)
{
    auto const           curve = flat_curve(0.025);
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    double               worst_bp = 0.0;
    for (auto const& [expiry, length] : std::vector<std::pair<char const*, char const*>>{{"1Y", "10Y"}, {"5Y", "5Y"}, {"10Y", "10Y"}})
        for (double const shift : {-0.01, 0.0, 0.01})
        {
            auto const     t    = target(curve, expiry, length, "1Y");
            auto const&    swap = *t.swaption();
            double const   K    = t.swap_rate() + shift;
            auto const     D    = decomposition(t, *model);
            vector<double> x(2), g(2), e(2);
            t.initial_root(x, K, *model);
            double const price = t.value(K, *model, x, g, 20, 1e-10);
            double const r     = std::hypot(g[0], g[1]);
            e[0] = g[0] / r;
            e[1] = g[1] / r;
            double const truth = quadrature_price(swap, K, D, e, 32);
            // Any direction along which V rises gives the same integral: the quadrature owes nothing to the
            // library's normal.
            vector<double> turned{std::cos(0.15) * e[0] - std::sin(0.15) * e[1],
                                  std::sin(0.15) * e[0] + std::cos(0.15) * e[1]};
            EXPECT_NEAR(quadrature_price(swap, K, D, turned, 48), truth, 1e-13);
            double const bp = 1e4 * std::abs(swap.implied_volatility(price, K, 1.0) - swap.implied_volatility(truth, K, 1.0));
            SCOPED_TRACE(std::string(expiry) + "x" + length + " " + std::to_string(shift));
            EXPECT_LT(bp, 1e-7);
            worst_bp = std::max(worst_bp, bp);
        }
    RecordProperty("worst_normal_volatility_error_bp", std::to_string(worst_bp));
}

TEST(calibration_ir_hjm_swaption_two_factors, degenerate_limits_price_the_swap_or_nothing)
{
    auto const curve = flat_curve(0.025);
    // No volatility: every loading is zero, so the option is the swap on the curve or nothing.
    constant_model const still({0.03, 0.6}, {0.0, 0.0}, 0.3);
    for (char const* length : {"6M", "5Y"})
        for (double const shift : {-0.005, 0.005})
        {
            auto const     t = target(curve, "2Y", length, "6M");
            double const   K = t.swap_rate() + shift;
            vector<double> x(2, 0.0), g(2);
            double const   price = t.value(K, *still, x, g, 20, 1e-10);
            EXPECT_TRUE(std::isfinite(price));
            EXPECT_NEAR(price, std::max(t.swaption()->value(K, t.swaption()->dfs()), 0.0), 1e-16) << length << shift;
        }

    // A zero gradient handed to the boundary price: the swap's value in that state, or nothing.
    constant_model const model({0.03, 0.6}, {0.009, 0.007}, -0.6);
    auto const           t = target(curve, "2Y", "5Y", "1Y");
    auto const           D = decomposition(t, *model);
    vector<double>       zero(2, 0.0);
    std::vector<double>  P(D.rows());
    for (double const shift : {-0.005, 0.005})
    {
        double const K = t.swap_rate() + shift;
        vector<double> x{0.4, -0.2};
        model_dfs(P, x, D, t.swaption()->dfs());
        EXPECT_EQ(access::value_from_boundary(t, K, D, x, zero), std::max(t.swaption()->value(K, P), 0.0));
    }
}
}  // namespace
}  // namespace quvira
