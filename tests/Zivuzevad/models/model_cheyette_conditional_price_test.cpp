/*
 * Checks the Cheyette model's conditional log bond price on simulated states and on PDE grids, and
 * its PDE coefficients, against closed forms in the decay integral G(t) = (1 - e^{-k t}) / k.
 * State blocks hold the x rows first, then the y rows, with the discounting integral further down;
 * the tests fill and read those rows directly. In the zero-volatility test, paths are propagated
 * step by step before each pricing call. Size and missing-input errors are checked through
 * expect_error_at on function, file, line and message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "cheyette_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace cheyette_test;
using hjm_test::at;

namespace
{
// At hjm_test::at(t): whole days on ACT/365F.
double integral_decay(double k, double t)
{
    // Dates are whole days from valuation, so t is rounded to days first. For k 0.05 and t 1 this
    // gives about 0.9754.
    return -std::expm1(-k * std::round(365.0 * t) / 365.0) / k;
}

TEST(model_cheyette_conditional_price, closed_forms_on_states)
{
    // One factor: -(G_T - G_t) x - (G_T^2 - G_t^2) y / 2, and 0 for t = T.
    setup const    one(std::vector<double>{0.05}, {0.01}, 0.0, {1.0}, {valuation}, 0.0, hjm_test::yearly(3));
    // Two paths: row 0 is x and row 1 is y; rows 2 and 3 do not enter the one-factor price.
    matrix<double> states{{0.01, -0.02}, {0.0004, 0.0001}, {0.0, 0.0}, {0.0, 0.0}};
    vector<double> out(2);
    one.make()->conditional_price(states, at(1), at(2.5), out);
    double const G_t = integral_decay(0.05, 1.0), G_T = integral_decay(0.05, 2.5);
    for (size_t p = 0; p < 2; ++p)
        EXPECT_NEAR(out[p], -(G_T - G_t) * states(0, p) - 0.5 * (G_T * G_T - G_t * G_t) * states(1, p), 1e-16);
    // Equal dates give exactly 0.
    one.make()->conditional_price(states, at(2), at(2), out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);

    // Two factors read y_ij at row 2 + 2 i + j with the weights D_i S_j / 2.
    setup const    two(std::vector<double>{0.05, 0.5}, {0.01, 0.01}, 0.3, {1.0}, {valuation}, 0.0, hjm_test::yearly(3));
    // Ten states for two factors; the x rows 0-1 and the y rows 2-5 are filled.
    matrix<double> full(10, 1);
    double const   x[2] = {0.01, -0.03}, y[4] = {0.001, 0.002, 0.003, 0.004};
    for (size_t r = 0; r < 2; ++r)
        full(r, 0) = x[r];
    for (size_t r = 0; r < 4; ++r)
        full(2 + r, 0) = y[r];
    vector<double> single(1);
    two.make()->conditional_price(full, at(1), at(3), single);
    double expected = 0.0;
    for (size_t i = 0; i < 2; ++i)
    {
        double const k = i == 0 ? 0.05 : 0.5;
        // D_i = G_i(3) - G_i(1) for factor i's decay.
        double const D = integral_decay(k, 3.0) - integral_decay(k, 1.0);
        expected -= D * x[i];
        for (size_t j = 0; j < 2; ++j)
        {
            double const kj = j == 0 ? 0.05 : 0.5;
            // Weight D_i (G_j(3) + G_j(1)) / 2 on y_ij. For i = j this reduces to (G_T^2 - G_t^2)
            // / 2, the one-factor form.
            expected -= 0.5 * D * (integral_decay(kj, 3.0) + integral_decay(kj, 1.0)) * y[2 * i + j];
        }
    }
    EXPECT_NEAR(single[0], expected, 1e-16);

    // Three outputs for two paths: the size mismatch surfaces in the expression evaluator.
    vector<double> wrong(3);
    testing::expect_error_at([&] { one.make()->conditional_price(states, at(1), at(2), wrong); },
                             {"run", "Vectorization\\expressions/expressions_evaluator", 68,
                              "expression has diferrent size 2 than destination 3"});
}

// Without volatility nothing moves: every path keeps D = 0 and the conditional price 0, so that the
// diffusion returns the initial curve.
TEST(model_cheyette_conditional_price, zero_volatility_collapses_to_the_curve)
{
    setup const    s(std::vector<double>{0.03}, {0.0}, 0.0, {2.0}, {valuation}, 0.3, quarterly(2));
    auto const     model = s.make();
    size_t const   paths = 16;
    matrix<double> states(4, paths), previous;
    std::mt19937_64 engine(3);
    vector<double> price(paths);
    for (size_t k = 1; k < s.dates.size(); ++k)
    {
        model->propagate(change_of_measure(), k, hjm_test::correlated_normals(s.hjm->correlation(), paths, engine),
                         previous, states);
        // Prices each step's states to year 5 from that step's date.
        model->conditional_price(states, s.dates[k], at(5), price);
        for (size_t p = 0; p < paths; ++p)
        {
            // Row 3 is the discounting integral of the one-factor layout.
            EXPECT_EQ(states(3, p), 0.0);
            EXPECT_EQ(price[p], 0.0);
        }
    }
}

TEST(model_cheyette_pde, grid_price_and_coefficients)
{
    double const skew = 1.5, level = 0.4;
    // One factor with skew 1.5 and long-term level 0.4.
    setup const  s(std::vector<double>{0.05}, {0.01}, 0.0, {skew}, {valuation}, level, hjm_test::yearly(3));
    auto const   model = s.make();
    // Axis 0 is x with three nodes and axis 1 is y with two. Outputs are laid out y-major, at
    // index r * 3 + j.
    std::shared_ptr<space_grid const> const grids[2] = {
        std::make_shared<space_grid>(std::vector<double>{-0.1, 0.0, 0.2}),
        std::make_shared<space_grid>(std::vector<double>{0.0, 0.01})};
    // Grid price: c x - c^2 y / 2 with c = -G_T / average_skew(t); finite at the valuation date.
    for (datetime const& t : {valuation, at(1)})
    {
        double out[6];
        model->conditional_price(out, grids, t, at(2));
        // c depends on the start date t through average_skew, which must be usable at the
        // valuation date too.
        double const c = -integral_decay(0.05, 2.0) / model->average_skew(t);
        for (size_t r = 0; r < 2; ++r)
            for (size_t j = 0; j < 3; ++j)
                EXPECT_NEAR(out[r * 3 + j], c * grids[0]->axis()[j] - 0.5 * c * c * grids[1]->axis()[r], 1e-16);
    }

    // One factor: set 0 diffuses x with vol^2 / 2, set 1 drifts y with vol^2, vol the step ending at `to`.
    std::shared_ptr<pde_model_coefficients const> sets[2] = {std::make_shared<pde_model_coefficients>(6),
                                                            std::make_shared<pde_model_coefficients>(6)};
    // Filled with 9 so that the zeros checked below must be written by coefficients.
    sets[0]->convection().fill(9.0);
    sets[1]->diffusion().fill(9.0);
    model->coefficients(sets, grids, at(0.5), at(2));
    matrix<double> vol(2, 3);
    // Volatility of step 2, the step ending at year 2, evaluated on the grid's x and y nodes into
    // a 2 by 3 matrix.
    model->volatility(2, vector<double>(grids[0]->axis().data(), 3), vector<double>(grids[1]->axis().data(), 2), vol);
    for (size_t e = 0; e < 6; ++e)
    {
        EXPECT_GT(vol[e], 0.0);
        EXPECT_NEAR(sets[0]->diffusion()[e], 0.5 * vol[e] * vol[e], 1e-20);
        EXPECT_EQ(sets[0]->convection()[e], 0.0);
        EXPECT_EQ(sets[0]->reaction()[e], 0.0);
        EXPECT_NEAR(sets[1]->convection()[e], vol[e] * vol[e], 1e-20);
        EXPECT_EQ(sets[1]->diffusion()[e], 0.0);
        EXPECT_EQ(sets[1]->reaction()[e], 0.0);
    }
    // The y axis enters through 1 + y k / b.
    EXPECT_NE(vol(0, 0), vol(1, 0));

    std::string const file = "Zivuzevad/models/model_cheyette";
    // Year 1.5 is not a simulation date, so the end date is refused.
    testing::expect_error_at([&] { model->coefficients(sets, grids, at(0.5), at(1.5)); },
                             {"coefficients", file, 171, "is not one of the 4 simulation dates"});
    // A null second set is refused, and the error names its index.
    std::shared_ptr<pde_model_coefficients const> missing[2] = {sets[0], nullptr};
    testing::expect_error_at([&] { model->coefficients(missing, grids, at(0.5), at(2)); },
                             {"coefficients", file, 66, "coefficient set 1 is missing"});
}
}  // namespace
}  // namespace quvira
