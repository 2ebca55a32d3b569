/*
 * Checks the Black-Karasinski model built over a Markovian HJM model: its state and factor counts,
 * the state-parameter block it adds to the inner model's, one propagation step with zero draws,
 * the factor variance, the parameters it refuses, and the two PDE hooks (conditional price on a
 * grid and integrated coefficients). Each test builds a setting from the shared support, a run of
 * weekly simulation dates and the model over them. It then compares the outputs with closed forms
 * computed in the test. Errors are checked through the thrown Error's function, file and message,
 * so the routine that throws is part of what is asserted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Core/error.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "black_karasinski_test_support.h"

namespace quvira
{
using namespace black_karasinski_test;

namespace
{
// Source path that Error::file() reports for throws raised by the model itself; the refusal test
// and the non-finite-coefficient test compare against it.
constexpr char const* model_file = "Zivuzevad/models/model_black_karasinski";

TEST(model_black_karasinski_structure, counts_and_state_parameter_round_trip)
{
    setting const                s(0.2);
    std::vector<datetime> const  dates = weekly(10);
    model_black_karasinski       model(s.parameter, valuation, dates, false);
    // Two states: row 0 holds the factor x and row 1 the running rate integral, which is why the
    // discounting index is 1.
    EXPECT_EQ(model.number_of_states(), 2u);
    EXPECT_EQ(model.number_of_factors(), 1u);
    EXPECT_EQ(model.discounting_index(), 1u);

    // The model's block is the inner HJM model's block followed by three entries of its own,
    // starting at index inner.
    size_t const inner = model.hjm_model()->state_parameters_size();
    ASSERT_EQ(model.state_parameters_size(), inner + 3);
    std::vector<double> block(model.state_parameters_size()), again(block.size());
    // get_state_parameters returns how many doubles it wrote, and it must fill the whole buffer.
    ASSERT_EQ(model.get_state_parameters(block.data()), block.size());
    // The model's own entries are the year fractions of the level dates.
    EXPECT_EQ(block[inner], 0.0);
    // Exact equality holds only if the model divides whole days by 365, as the test does: 182/365
    // ≈ 0.4986 and 364/365 ≈ 0.9973.
    EXPECT_EQ(block[inner + 1], 182.0 / 365.0);
    EXPECT_EQ(block[inner + 2], 364.0 / 365.0);
    // Writing the block back consumes the same count, and a second read must match bit for bit, so
    // get and set share one layout.
    EXPECT_EQ(model.set_state_parameters(block.data()), block.size());
    model.get_state_parameters(again.data());
    EXPECT_EQ(again, block);
}

TEST(model_black_karasinski_structure, zero_normals_step_grows_the_integral_by_the_trapezoid)
{
    setting const                s(0.3);
    std::vector<datetime> const  dates = weekly(30);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    // Three paths: row 0 is x and row 1 the rate integral. previous starts empty and the normals
    // are all zero, so the step has no random part.
    matrix<double>               current{{0.4, -0.2, 0.0}, {0.01, 0.02, 0.03}}, previous, normals(1, 3);
    // Kept for comparison, because propagate overwrites current and fills previous.
    matrix<double> const         entry = current;
    change_of_measure const      none;
    // Step 27 joins week 26 to week 27; the default change of measure adds no shift.
    model.propagate(none, 27, normals, previous, current);

    // propagate sizes previous to the block's shape and copies the entry state into it.
    ASSERT_EQ(previous.rows(), 2u);
    ASSERT_EQ(previous.columns(), 3u);
    // The decay factors at both ends of the step, exp(-0.1 t) with t at week 26 (182 days) and
    // week 27 (189 days).
    double const D0 = std::exp(-0.1 * 26 * 7 / 365.0), D1 = std::exp(-0.1 * 27 * 7 / 365.0);
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(previous(0, p), entry(0, p));
        EXPECT_EQ(previous(1, p), entry(1, p));
        double const x = entry(0, p);
        // With zero normals and no shift, x does not move.
        EXPECT_EQ(current(0, p), x);
        // The step from week 26 to 27 takes the level of week 26 at both ends.
        double const trapezoid = 0.5 * 7 / 365.0 * (std::exp(-3.3 + D0 * x) + std::exp(-3.3 + D1 * x));
        // Half of 7/365 is about 0.00959. The 1e-16 tolerance is near one ulp of the integral, so
        // the model must add exactly this trapezoid.
        EXPECT_NEAR(current(1, p), entry(1, p) + trapezoid, 1e-16);
    }
}

TEST(model_black_karasinski_structure, variance_of_the_factor)
{
    for (double kappa : {0.0, 0.1})
    {
        // Volatility 0.2, ten roots and seven-day steps, with the speed under test.
        setting const                s(0.2, 10, 7, kappa);
        std::vector<datetime> const  dates = weekly(30);
        model_black_karasinski const model(s.parameter, valuation, dates, false);
        double const                 t = 20 * 7 / 365.0;  // before the first volatility date
        // Ornstein-Uhlenbeck variance sigma^2 (1 - e^{-2 kappa t}) / (2 kappa), whose kappa -> 0
        // limit is sigma^2 t. With t = 140/365 ≈ 0.3836 and kappa 0, the expected value is 0.04 ×
        // 0.3836 ≈ 0.01534.
        double const expected = kappa == 0.0 ? 0.04 * t : 0.04 * -std::expm1(-2 * kappa * t) / (2 * kappa);
        // expm1 keeps the small-kappa case within the 1e-15 tolerance.
        EXPECT_NEAR(model.variance(week(20)), expected, 1e-15) << kappa;
    }
}

TEST(model_black_karasinski_structure, parameters_it_cannot_take)
{
    // One construction attempt. The root count and step length are shorts so that negatives and
    // 32767 can be passed; the row also holds the HJM parameter type and a fragment that the error
    // message must contain.
    struct refusal
    {
        char const*                  name;
        short                        roots, days;
        parameter_markovian_hjm_type type;
        std::string                  message;
    };
    // The bounds these rows pin: 1 to 512 roots inclusive, a step of at least one day, and only
    // the mean-reversion-speed HJM type.
    std::vector<refusal> const table{
        {"no root", 0, 7, MEAN_REVERSION_SPEED, "number_of_roots must be at least 1, but is 0"},
        {"negative roots", -1, 7, MEAN_REVERSION_SPEED, "number_of_roots must be at least 1, but is -1"},
        {"too many roots", 32767, 7, MEAN_REVERSION_SPEED, "number_of_roots must be at most 512, but is 32767"},
        {"just too many roots", 513, 7, MEAN_REVERSION_SPEED, "number_of_roots must be at most 512, but is 513"},
        {"zero step", 5, 0, MEAN_REVERSION_SPEED, "time_step_in_days must be at least 1, but is 0"},
        {"negative step", 5, -7, MEAN_REVERSION_SPEED, "time_step_in_days must be at least 1, but is -7"},
        {"decay factors", 5, 7, PIECEWISE_DECAY, "model type 0), but has type 1"},
    };
    std::vector<datetime> const dates = weekly(4);
    for (refusal const& r : table)
    {
        setting const s(0.2, r.roots, r.days, 0.1, r.type);
        try
        {
            // Construction must throw; reaching the next line means the row was accepted.
            model_black_karasinski const model(s.parameter, valuation, dates, false);
            ADD_FAILURE() << r.name;
        }
        catch (Error const& e)
        {
            // Every refusal in the table comes from the model's initialize, in the model's own
            // file.
            EXPECT_EQ(e.function(), "initialize") << r.name;
            EXPECT_EQ(e.file(), model_file) << r.name;
            // find lets the check hold on a fragment of a longer message; the full message is
            // printed on failure.
            EXPECT_NE(e.message().find(r.message), std::string::npos) << r.name << ": " << e.message();
        }
    }

    // A speed that changes at week 10, over a single volatility row.
    auto const two_speeds = std::make_shared<parameter_markovian_hjm>(
        matrix<double>{{0.1}, {0.2}}, matrix<double>{{0.2}}, matrix<double>{{1.0}},
        std::vector<datetime>{valuation, week(10)}, std::vector<datetime>{valuation},
        std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    // No level values or level dates at all.
    parameter_black_karasinski const no_levels(two_speeds, {}, {}, 7, 5);
    // Levels are present here, so this refusal rests on the two speed rows.
    parameter_black_karasinski const two_rows(two_speeds, {-3.0}, {valuation}, 7, 5);
    EXPECT_THROW(model_black_karasinski(no_levels, valuation, dates, false), Error);
    EXPECT_THROW(model_black_karasinski(two_rows, valuation, dates, false), Error);
}

using grids_t        = std::vector<std::shared_ptr<space_grid const>>;
using coefficients_t = std::vector<std::shared_ptr<pde_model_coefficients const>>;

// The grid's axis is the factor y = D x: its price at y is the path price at x = y / D(t).
TEST(model_black_karasinski_pricing, grid_price_equals_the_path_price_and_reads_only_the_factor_row)
{
    setting const                s(0.4);
    std::vector<datetime> const  dates = weekly(60);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    // Factor values y at the grid nodes; row 0 of states below holds the matching x = y / D.
    std::vector<double> const    axis{-1.0, -0.3, 0.0, 0.5};
    grids_t const                grids{std::make_shared<space_grid const>(axis)};
    // D at week 10 (70 days), the start of the pricing interval, so that x = y / D puts each path
    // on a grid node.
    double const                 D = std::exp(-s.kappa * 70.0 / 365.0);
    // Row 1, the rate integral, starts at zero and is changed later to show that the price ignores
    // it.
    matrix<double>               states{{-1.0 / D, -0.3 / D, 0.0, 0.5 / D}, {0.0, 0.0, 0.0, 0.0}};

    std::vector<double> on_grid(4);
    vector<double>      on_paths(4), again(4);
    // The grid overload writes one value per axis node into a raw buffer, pricing from week 10 to
    // week 60.
    model.conditional_price(on_grid.data(), grids.data(), week(10), week(60));
    model.conditional_price(states, week(10), week(60), on_paths);
    // Only the integral row changes, so the path prices must stay identical.
    states(1, 2) = 5.0;
    model.conditional_price(states, week(10), week(60), again);
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(on_grid[j], on_paths[j], 1e-13);
        EXPECT_EQ(again[j], on_paths[j]);
        // The price is a log discount, negative for a positive rate over a positive interval.
        EXPECT_LT(on_paths[j], 0.0);
        if (j > 0)
        {
            EXPECT_LT(on_paths[j], on_paths[j - 1]);  // a higher rate discounts more
        }
    }

    // An empty interval gives exactly zero on both overloads.
    model.conditional_price(on_grid.data(), grids.data(), week(10), week(10));
    model.conditional_price(states, week(10), week(10), on_paths);
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(on_grid[j], 0.0);
        EXPECT_EQ(on_paths[j], 0.0);
    }
}

// Over (week 10, week 70], several simulation steps and a volatility change at week 39, on the axis
// y = D x: the convection is y's mean reversion over the interval, -kappa dt y; the diffusion d is such
// that exp(-kappa dt y d/dy + d d2/dy2) gives y the variance of its exact law, 2 d phi(-2 kappa dt) = the
// variance of y at 70 given y at 10; the reaction is the rate's trapezoid at the node, with the level at 10.
TEST(model_black_karasinski_pricing, coefficients_integrated_over_the_interval)
{
    double const                 sigma = 0.3, kappa = 0.1;
    setting const                s(sigma);
    std::vector<datetime> const  dates = weekly(80);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    std::vector<double> const    axis{-0.5, 0.0, 0.8};
    grids_t const                grids{std::make_shared<space_grid const>(axis)};
    coefficients_t               coefficients{std::make_shared<pde_model_coefficients const>(3)};
    // One coefficient set of three nodes on one axis, integrated from week 10 to week 70.
    model.coefficients(coefficients.data(), grids.data(), week(10), week(70));

    // Week 39 is where the volatility changes, so the variance splits at u.
    double const t = 10 * 7 / 365.0, u = 39 * 7 / 365.0, T = 70 * 7 / 365.0;
    // Variance that volatility v on (a, b] adds to y at T: v^2 (e^{-2k(T-b)} - e^{-2k(T-a)}) /
    // (2k).
    auto const   y_variance = [kappa, T](double v, double a, double b) {
        return v * v * (std::exp(-2 * kappa * (T - b)) - std::exp(-2 * kappa * (T - a))) / (2 * kappa);
    };
    // The second piece runs at 1.25 sigma.
    double const variance = y_variance(sigma, t, u) + y_variance(1.25 * sigma, u, T);
    double const dt       = T - t;
    // phi(z) = (e^z - 1) / z with z = -2 kappa dt. Here dt = 420/365 ≈ 1.1507, z ≈ -0.2301 and phi
    // ≈ 0.893.
    double const phi      = std::expm1(-2 * kappa * dt) / (-2 * kappa * dt);
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_NEAR(coefficients[0]->convection()[j], -kappa * dt * axis[j], 1e-16);
        // Diffusion d solves 2 d phi = variance; it is the same at every node because the variance
        // does not depend on y.
        EXPECT_NEAR(coefficients[0]->diffusion()[j], 0.5 * variance / phi, 1e-15);
        // The reaction is minus dt times the rate at the node, exp of the constant plus y.
        EXPECT_NEAR(coefficients[0]->reaction()[j], -dt * std::exp(-3.5 + axis[j]), 1e-15);
    }

    // An empty interval adds neither reaction nor diffusion.
    model.coefficients(coefficients.data(), grids.data(), week(10), week(10));
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(coefficients[0]->reaction()[j], 0.0);
        EXPECT_EQ(coefficients[0]->diffusion()[j], 0.0);
    }
    // An end date before the start throws.
    EXPECT_THROW(model.coefficients(coefficients.data(), grids.data(), week(10), week(9)), Error);
    // A four-node set against a three-node grid: the mismatch is caught in the expression
    // evaluator's run, not by a check in the model.
    coefficients_t const wrong{std::make_shared<pde_model_coefficients const>(4)};
    try
    {
        // const_cast only to get the pointer type the call takes, since wrong is a const vector.
        model.coefficients(const_cast<std::shared_ptr<pde_model_coefficients const>*>(wrong.data()), grids.data(),
                           week(10), week(20));
        ADD_FAILURE() << "no size check";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), "run");
        EXPECT_EQ(e.line(), 68);
    }
}

// Fast mean reversion over a long horizon: where the inner model's tables can no longer hold the
// factor's variance, the hook says so instead of handing out a NaN. Simulation dates that far are refused
// when the model is built (the inner model's tables would not be finite), so the model stops at 17 years
// (speed x time 340) and the hook is asked beyond.
TEST(model_black_karasinski_pricing, coefficients_are_finite_or_refused)
{
    // Volatility 0.3 with mean-reversion speed 20.
    setting const s(0.3, 10, 7, 20.0);
    std::vector<datetime> const   forty_years = weekly(52 * 40);
    // Forty years of weekly dates are refused at construction.
    EXPECT_THROW(model_black_karasinski(s.parameter, valuation, forty_years, false), Error);
    std::vector<datetime> const  dates = weekly(52 * 17);
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    grids_t const                grids{std::make_shared<space_grid const>(std::vector<double>{-0.5, 0.0, 0.8})};
    coefficients_t               coefficients{std::make_shared<pde_model_coefficients const>(3)};
    // True only when every convection, diffusion and reaction entry is finite.
    auto const                   finite = [&] {
        for (auto const* tensor : {&coefficients[0]->convection(), &coefficients[0]->diffusion(),
                                   &coefficients[0]->reaction()})
            for (double v : *tensor)
                if (!std::isfinite(v))
                    return false;
        return true;
    };
    // At week 100 (about 1.9 years) the tables still hold the variance.
    model.coefficients(coefficients.data(), grids.data(), week(100), week(101));
    EXPECT_TRUE(finite());
    // Both weeks lie past the last simulation date at week 884. Either finite values or a throw
    // from coefficients naming a non-finite value is accepted.
    for (int w : {1000, 2000})
        try
        {
            model.coefficients(coefficients.data(), grids.data(), week(w), week(w + 1));
            EXPECT_TRUE(finite()) << w;
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), "coefficients");
            EXPECT_EQ(e.file(), model_file);
            EXPECT_NE(e.message().find("is not finite"), std::string::npos) << e.message();
        }
}
}  // namespace
}  // namespace quvira
