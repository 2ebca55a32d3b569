#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "fit_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace calibration_test;
using namespace hjm_calibration;
using testing::expect_error_at;

namespace
{
// Three factors; two decay rows and three volatility rows inside the bounds below.
std::unique_ptr<parameter_markovian_hjm> sample(matrix<double> const& correlation)
{
    matrix<double> const decays{{0.01, 0.04, 0.09}, {0.02, 0.05, 0.08}};
    matrix<double> const vols{{0.004, 0.011, 0.02}, {0.006, 0.012, 0.018}, {0.007, 0.009, 0.025}};
    std::vector<datetime> const decay_dates{valuation, after(valuation, "5Y")};
    std::vector<datetime> const vol_dates{valuation, after(valuation, "2Y"), after(valuation, "4Y")};
    return std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, decay_dates, vol_dates, act365,
                                                     MEAN_REVERSION_SPEED);
}

matrix<double> const rho{{1.0, 0.3, -0.2}, {0.3, 1.0, 0.5}, {-0.2, 0.5, 1.0}};
std::vector<double> const decay_bounds{0.0, 0.1}, vol_bounds{0.001, 0.03};

void expect_matrix_near(matrix<double> const& a, matrix<double> const& b, double tol)
{
    ASSERT_EQ(a.rows(), b.rows());
    ASSERT_EQ(a.columns(), b.columns());
    for (size_t i = 0; i < a.rows(); ++i)
        for (size_t j = 0; j < a.columns(); ++j)
            EXPECT_NEAR(a(i, j), b(i, j), tol) << i << "," << j;
}

TEST(calibration_ir_hjm_transform, round_trips_midpoints_and_shapes)
{
    auto const p = sample(rho);
    for (bool const flag : {false, true})
    {
        SCOPED_TRACE(flag);
        auto const     settings = settings_of({.factors = 3, .correlation = flag});
        size_t const   u        = number_of_unknowns(*settings, *p);
        EXPECT_EQ(u, 6u + 9u + (flag ? 3u : 0u));
        vector<double> x(u), swapped(u);
        map_to_R(x, *p, decay_bounds, vol_bounds, flag);
        map_to_R(swapped, *p, {0.1, 0.0, 7.0}, {0.03, 0.001}, flag);  // (hi, lo) is (lo, hi); extras are ignored
        EXPECT_EQ(std::vector<double>(x.begin(), x.end()), std::vector<double>(swapped.begin(), swapped.end()));

        auto const q = sample(correlation_of(3, 0.1));
        map_from_R(x, *q, decay_bounds, vol_bounds, flag);
        expect_matrix_near(q->decays(), p->decays(), 1e-16);
        expect_matrix_near(q->volatilities(), p->volatilities(), 1e-16);
        expect_matrix_near(q->correlation(), flag ? rho : correlation_of(3, 0.1), flag ? 1e-15 : 0.0);

        // x = 0: the middle of every bound and, with the flag, no correlation.
        map_from_R(vector<double>(u, 0.0), *q, decay_bounds, vol_bounds, flag);
        expect_matrix_near(q->decays(), matrix<double>(2, 3, 0.05), 1e-17);
        expect_matrix_near(q->volatilities(), matrix<double>(3, 3, 0.0155), 1e-17);
        expect_matrix_near(q->correlation(), flag ? correlation_of(3, 0.0) : correlation_of(3, 0.1), 0.0);

        char const* const file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm";
        vector<double>    longer(u + 1);
        expect_error_at([&] { map_to_R(longer, *p, decay_bounds, vol_bounds, flag); }, {"map_to_R", file, 73, "out of range!"});
        expect_error_at([&] { map_from_R(longer, *q, decay_bounds, vol_bounds, flag); },
                        {"map_from_R", file, 96, "out of range!"});
        vector<double> adjoints(u), gradient(u), shorter(u - 1);
        for (auto const& [unknowns, out] : {std::pair{&longer, &gradient}, std::pair{&x, &shorter}})
            expect_error_at([&] { map_from_R_aad(adjoints, *unknowns, *q, decay_bounds, vol_bounds, flag, *out); },
                            {"map_from_R_aad", file, 192, "out of range!"});
    }
}

// A factor row whose entries reach unit length is scaled to 0.999999 with the fixed diagonal.
TEST(calibration_ir_hjm_transform, clamped_factor_row)
{
    auto const     p = sample(rho);
    vector<double> x(18, 0.0);
    x[15]                = 2.0;   // L(1,0)
    x[16]                = 40.0;  // L(2,0)
    x[17]                = -30.0; // L(2,1)
    map_from_R(x, *p, decay_bounds, vol_bounds, true);
    double const l10 = std::tanh(0.2), l11 = std::sqrt(1.0 - l10 * l10);
    double const a = std::tanh(4.0), b = std::tanh(-3.0), c = std::sqrt(0.999999 / (a * a + b * b));
    EXPECT_NEAR(p->correlation()(1, 0), l10, 1e-16);
    EXPECT_NEAR(p->correlation()(2, 0), c * a, 1e-16);
    EXPECT_NEAR(p->correlation()(2, 1), c * a * l10 + c * b * l11, 1e-16);
    EXPECT_EQ(p->correlation()(0, 2), p->correlation()(2, 0));
    EXPECT_EQ(p->correlation()(2, 2), 1.0);
}

TEST(calibration_ir_hjm_transform, sizes_and_tikhonov_rows)
{
    auto const p = sample(rho);
    EXPECT_EQ(number_of_regularization_terms(*settings_of({.factors = 3}), *p), 3u * (1u + 2u));
    EXPECT_EQ(number_of_regularization_terms(*settings_of({.factors = 3, .regularize = false}), *p), 0u);
    // One row per matrix: nothing to difference (the old count D + V - 2f wrapped below zero with an empty one).
    auto const flat = truth({0.03}, {0.009}, 0.0);
    EXPECT_EQ(number_of_regularization_terms(*settings_of({}), *flat), 0u);

    vector<double> residuals(2 + 9, -1.0);
    tikhonov_regularization(residuals, *p, 2, 10.0);
    std::vector<double> const expected{-1.0, -1.0,
                                       // decays row 1 - row 0, then volatilities rows 1 - 0 and 2 - 1, per factor
                                       0.1, 0.1, -0.1, 0.02, 0.01, -0.02, 0.01, -0.03, 0.07};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(residuals[k], expected[k], 1e-15) << k;
    vector<double> shorter(2 + 8);
    expect_error_at([&] { tikhonov_regularization(shorter, *p, 2, 10.0); },
                    {"tikhonov_regularization", "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm", 154, "out of range"});
}
}  // namespace
}  // namespace quvira
