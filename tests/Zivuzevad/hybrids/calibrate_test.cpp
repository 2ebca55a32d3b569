#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "hybrid_test_support.h"
#include "support/expect_error.h"
#include "Zivuzevad/hybrids/lognormal_equity_with_mhjm_ir.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"

namespace quvira
{
using namespace hybrid_test;

namespace
{
// The caller's matrix of n rate factors (correlation `rates`) and m asset factors (correlation
// `assets` among them, `cross` with every rate factor).
matrix<double> caller_matrix(size_t n, double rates, size_t m, double assets, double cross)
{
    matrix<double> c(n + m, n + m);
    for (size_t i = 0; i < n + m; ++i)
        for (size_t j = 0; j < n + m; ++j)
            c(i, j) = i == j ? 1.0 : (i < n && j < n) ? rates : (i >= n && j >= n) ? assets : cross;
    return c;
}

void expect_rows(parameter_lognormal const& result, std::vector<double> const& sigma, double tolerance)
{
    auto const& L = result.volatilities();
    ASSERT_EQ(L.rows(), sigma.size());
    for (size_t a = 0; a < L.columns(); ++a)
        EXPECT_EQ(L(0, a), 0.0);
    for (size_t k = 1; k < sigma.size(); ++k)
        for (size_t a = 0; a < L.columns(); ++a)
        {
            EXPECT_NEAR(L(k, a), sigma[k], tolerance) << "row " << k;
            EXPECT_EQ(L(k, a), L(k, 0)) << "row " << k;
        }
}

std::vector<datetime> const quarters = grid({0, 91, 182, 365, 730, 1100, 1826});
std::vector<double> const   sigma    = {0.0, 0.2, 0.25, 0.18, 0.3, 0.22, 0.27};
}  // namespace

TEST(lognormal_model_with_mhjm_ir_calibrate, recovers_the_volatilities_without_rate_volatility)
{
    double const rho   = 0.4;
    auto const   rates = hjm({{0.1}}, {{0.0}}, unit_correlation(1, 0.0), {valuation}, {valuation});
    lognormal_equity_with_mhjm_ir const hybrid(valuation, caller_matrix(1, 0.0, 2, rho, 0.3), rates);
    std::vector<double>                 targets(quarters.size(), 0.0);
    for (size_t i = 1; i < quarters.size(); ++i)
        targets[i] = targets[i - 1] + sigma[i] * sigma[i] * (quarters[i] - quarters[i - 1]) / 365.0 * (2 + 2 * rho);
    auto const result = hybrid.calibrate(quarters, targets, act365());
    expect_rows(*result, sigma, 1e-12);
    EXPECT_EQ(result->volatilities_dates(), quarters);
    EXPECT_EQ(result->correlation()(0, 1), rho);
}

TEST(lognormal_model_with_mhjm_ir_calibrate, recovers_the_volatilities_beside_a_two_factor_hjm)
{
    // Rate parameters that change on their own dates, between and on grid dates.
    auto const rates = hjm({{0.05, 0.6}, {0.08, 0.5}}, {{0.01, 0.008}, {0.012, 0.006}, {0.009, 0.01}},
                           unit_correlation(2, -0.3), grid({0, 500}), grid({0, 200, 730}));
    lognormal_equity_with_mhjm_ir const hybrid(valuation, caller_matrix(2, 0.0, 2, 0.5, -0.35), rates);
    auto const targets = forward_variances(*rates, hybrid.correlation_asset(), hybrid.correlation_asset_ir(), quarters, sigma);
    expect_rows(*hybrid.calibrate(quarters, targets, act365()), sigma, 1e-10);
}

// One equity factor beside Hull-White rates dr = (theta - a r) dt + s_r dW_r, constant sigma_S and
// correlation rho between the equity and the short rate: the forward S_t / P(t, T) has the variance
//   sigma_S^2 T + 2 rho sigma_S s_r (T - B(T)) / a + s_r^2 (T - 2 B(T) + (1 - e^{-2aT}) / 2a) / a^2
// up to T, with B(T) = (1 - e^{-aT}) / a. The caller's entry is -rho (see the equity hybrid's header).
TEST(lognormal_model_with_mhjm_ir_calibrate, matches_the_hull_white_forward_variance)
{
    double const a = 0.1, s_r = 0.02, sigma_S = 0.2;
    std::vector<double> days;
    for (int month = 0; month <= 120; ++month)
        days.push_back(std::round(365.0 * month / 12.0));
    auto const dates = grid(days);
    auto const rates = hjm({{a}}, {{s_r}}, unit_correlation(1, 0.0), {valuation}, {valuation});
    for (double rho : {0.6, -0.6})
    {
        lognormal_equity_with_mhjm_ir const hybrid(valuation, caller_matrix(1, 0.0, 1, 0.0, -rho), rates);
        std::vector<double>                 targets;
        for (double d : days)
        {
            double const T = d / 365.0, B = -std::expm1(-a * T) / a;
            targets.push_back(sigma_S * sigma_S * T + 2 * rho * sigma_S * s_r * (T - B) / a +
                              s_r * s_r * (T - 2 * B - std::expm1(-2 * a * T) / (2 * a)) / (a * a));
        }
        auto const  result = hybrid.calibrate(dates, targets, act365());
        auto const& L     = result->volatilities();
        double first_year = 0.0, later = 0.0;
        for (size_t k = 1; k < dates.size(); ++k)
            (k <= 12 ? first_year : later) = std::max(k <= 12 ? first_year : later, std::abs(L(k, 0) - sigma_S));
        // The loading treats the two integrals of a month as perfectly correlated. Measured on this grid:
        // 7.8e-5 (rho 0.6) and 7.6e-5 (rho -0.6) in the first month, where the error is of the first
        // order in the step (3.8e-5 and 2.0e-5 with half and quarter months), below 6e-6 after a year.
        EXPECT_LT(first_year, 1e-4) << rho;
        EXPECT_LT(later, 1e-5) << rho;
        // With the opposite sign the same targets need a visibly different volatility (and later ones
        // none at all: warnings, kept off the test's output).
        captured_log const quiet;
        lognormal_equity_with_mhjm_ir const flipped(valuation, caller_matrix(1, 0.0, 1, 0.0, rho), rates);
        EXPECT_GT(std::abs(flipped.calibrate(dates, targets, act365())->volatilities()(60, 0) - sigma_S), 1e-3);
    }
}

TEST(lognormal_model_with_mhjm_ir_calibrate, warns_of_targets_already_exceeded_and_goes_on)
{
    auto const  dates = grid({0, 365, 730, 1095});
    captured_log log;

    // No rate volatility: a target below the first interval's variance has no real root and gives 0.
    auto const flat_rates = hjm({{0.1}}, {{0.0}}, unit_correlation(1, 0.0), {valuation}, {valuation});
    lognormal_equity_with_mhjm_ir const plain(valuation, caller_matrix(1, 0.0, 1, 0.0, 0.0), flat_rates);
    std::vector<double> const           zero_then = {0.0, 0.04, 0.03, 0.04 + 0.09};
    expect_rows(*plain.calibrate(dates, zero_then, act365()), {0.0, 0.2, 0.0, 0.3}, 1e-12);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Zivuzevad/hybrids/lognormal_model_with_mhjm_ir("), std::string::npos);
    EXPECT_NE(log.lines[0].find("calibrate: no real volatility reaches the target variance 0.03"), std::string::npos)
        << log.lines[0];

    // An equity moving against the rates (entry -0.5): a target just below the rates' own variance
    // is met by a small negative volatility, the larger root.
    auto const rates = hjm({{0.1}}, {{0.01}}, unit_correlation(1, 0.0), {valuation}, {valuation});
    lognormal_equity_with_mhjm_ir const hybrid(valuation, caller_matrix(1, 0.0, 1, 0.0, -0.5), rates);
    std::vector<double> const           expected = {0.0, 0.2, -0.001, 0.25};
    auto const targets = forward_variances(*rates, hybrid.correlation_asset(), hybrid.correlation_asset_ir(), dates, expected);
    expect_rows(*hybrid.calibrate(dates, targets, act365()), expected, 1e-10);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("is below what the rates and the earlier intervals give"), std::string::npos)
        << log.lines[1];
}

TEST(lognormal_model_with_mhjm_ir_calibrate, one_date_and_bad_grids)
{
    auto const rates = hjm({{0.1}}, {{0.01}}, unit_correlation(1, 0.0), {valuation}, {valuation});
    lognormal_equity_with_mhjm_ir const hybrid(valuation, caller_matrix(1, 0.0, 2, 0.3, 0.1), rates);
    // One date: one zero row, and the empty values are never read.
    auto const one = hybrid.calibrate({valuation}, {}, act365());
    ASSERT_EQ(one->volatilities().rows(), 1u);
    EXPECT_EQ(one->volatilities()(0, 0), 0.0);
    EXPECT_EQ(one->volatilities()(0, 1), 0.0);

    using testing::expect_error_at;
    char const* file  = "Zivuzevad/hybrids/lognormal_model_with_mhjm_ir";
    auto        run   = [&](std::vector<datetime> const& d, std::vector<double> const& v,
                     std::shared_ptr<day_count_convention const> const& dc) { return [&, d, v, dc] { hybrid.calibrate(d, v, dc); }; };
    expect_error_at(run({}, {}, act365()), {"calibrate", file, 23, "the date grid is empty"});
    expect_error_at(run(grid({0, 30}), {0.0, 0.01}, nullptr), {"calibrate", file, 25, "day count convention is missing"});
    expect_error_at(run(grid({0, 30, 30}), {0, 0.01, 0.02}, act365()),
                    {"calibrate", file, 28, "must increase strictly, but date 2 (" + day(30).to_string() + ") is not after date 1"});
    expect_error_at(run(grid({0, 60, 30}), {0, 0.01, 0.02}, act365()), {"calibrate", file, 28, "but date 2"});
    expect_error_at(run(grid({0, 30, 60}), {0, 0.01}, act365()),
                    {"calibrate", file, 33, "values has 2 entries for 3 grid dates"});
    // A target that is not a finite number (values[0] is never read).
    double const nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    for (auto const& [values, words] : std::vector<std::pair<std::vector<double>, std::string>>{
             {{0, nan, 0.02}, "the target variance nan at date 1 (" + day(30).to_string() + ") must be a finite number"},
             {{nan, 0.01, inf}, "the target variance inf at date 2 (" + day(60).to_string() + ") must be a finite number"},
             {{0, -inf, 0.02}, "the target variance -inf at date 1"}})
        expect_error_at(run(grid({0, 30, 60}), values, act365()), {"calibrate", file, 172, words});

    // Two perfectly opposed asset factors carry no common variance.
    lognormal_equity_with_mhjm_ir const opposed(valuation, caller_matrix(1, 0.0, 2, -1.0, 0.0), rates);
    expect_error_at([&] { opposed.calibrate(grid({0, 30}), {0, 0.01}, act365()); },
                    {"calibrate", file, 143, "the asset correlation block sums to 0"});
}
}  // namespace quvira
