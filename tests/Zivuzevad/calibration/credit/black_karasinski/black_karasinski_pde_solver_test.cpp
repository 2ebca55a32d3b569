#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "bk_fixture.h"
#include "support/expect_error.h"
#include "bk_simulation.h"

namespace quvira
{
using namespace bk_test;

namespace
{
// A solver ready to price: the model on its grid, the states laid out for the variance at the last level date.
struct priced_solver
{
    parameter_black_karasinski                   parameter;
    std::vector<double>                          levels;
    calibration_black_karasinski_settings        config;
    black_karasinski_pde_solver                  solver;
    std::unique_ptr<model_black_karasinski const> model;

    priced_solver(double speed, double volatility, std::vector<double> const& level_values, bool backward,
                  size_t nodes = 101, double step = 7.0)
        : parameter(bk_parameter(speed, volatility, level_values)), levels(level_values),
          config(settings(backward, nodes, step)),
          solver(valuation, levels, parameter, parameter.levels_parameter_dates(), config),
          model(std::make_unique<model_black_karasinski const>(parameter, valuation, solver.time_grid(), true))
    {
        solver.update(*model);
        solver.update_states(state_standard_deviation(*model, parameter.levels_parameter_dates().back()));
    }
    double operator()(size_t i) { return solver.survival_probability(i, true); }
};

std::vector<double> const levels = {-4.0, -3.5, -3.2, -3.0, -3.0};
}  // namespace

// With a vanishing volatility the rate is exp(level): both modes, with and without mean reversion (the states then
// hold e^x), give exp(-sum exp(level) dt) at every level date; level date 0 gives 1 without a step.
TEST(black_karasinski_pde_solver, deterministic_limit_in_both_modes)
{
    for (double const speed : {0.0, 0.2})
        for (bool const backward : {true, false})
        {
            priced_solver s(speed, 1e-6, levels, backward);
            for (size_t i = 0; i < levels.size(); ++i)
                EXPECT_NEAR(s(i), deterministic(levels, i), 1e-8)
                    << "speed " << speed << (backward ? " backward" : " forward") << " date " << i;
        }
}

// Backward and forward agree to rounding (forward steps the transposed matrices); the scheme is second order in time
// (halving the step divides the error against a fine step by about 4) and fourth order in the factor (doubling the
// nodes divides it by about 16).
TEST(black_karasinski_pde_solver, modes_agree_and_converge_at_second_order_in_time_fourth_in_space)
{
    struct case_
    {
        size_t coarse_nodes, fine_nodes, reference_nodes;
        double coarse_step, fine_step, reference_step, order;
    };
    for (auto const& c : {case_{801, 801, 801, 28.0, 14.0, 1.0, 2.0}, case_{41, 81, 641, 7.0, 7.0, 7.0, 4.0}})
    {
        double const reference = priced_solver(0.1, 0.8, levels, true, c.reference_nodes, c.reference_step)(4);
        double const coarse    = priced_solver(0.1, 0.8, levels, true, c.coarse_nodes, c.coarse_step)(4);
        double const fine      = priced_solver(0.1, 0.8, levels, true, c.fine_nodes, c.fine_step)(4);
        double const order     = std::log2((coarse - reference) / (fine - reference));
        EXPECT_NEAR(order, c.order, 0.4) << c.coarse_nodes << " nodes, step " << c.coarse_step;
        EXPECT_NEAR(priced_solver(0.1, 0.8, levels, false, c.fine_nodes, c.fine_step)(4), fine, 1e-13);
    }
}

// The expansion of the model's conditional survival probability (a different method on the model's own weekly
// step) agrees with the PDE to its discretisation error.
TEST(black_karasinski_pde_solver, agrees_with_the_model_conditional_price)
{
    priced_solver  s(0.1, 0.8, levels, true, 201, 7.0);
    matrix<double> states(2, 1);
    vector<double> log_price(1);
    for (size_t i = 1; i < levels.size(); ++i)
    {
        s.model->conditional_price(states, valuation, s.parameter.levels_parameter_dates()[i], log_price);
        EXPECT_NEAR(s(i), std::exp(log_price[0]), 5e-7) << "date " << i;
    }
}

// The Monte-Carlo credit diffusion on the solver's own grid dates (so that both take the level at each step's
// start): its mean survival, exp of minus the path's trapezoid of the intensity, at every level date within 3
// standard errors plus the grid's error (under 1e-6 at 101 nodes against the model's expansion of the same trapezoid).
TEST(black_karasinski_pde_solver, agrees_with_the_simulated_credit_diffusion)
{
    double const discretisation = 2e-6;
    size_t const paths          = 40000;
    for (auto const& [speed, backward] : {std::pair{0.0, true}, std::pair{0.3, false}})
    {
        priced_solver s(speed, 0.8, levels, backward);
        auto const    simulated = simulated_survival(s.parameter, s.solver.time_grid(), paths, 20261216);
        ASSERT_EQ(simulated.size(), levels.size() - 1);
        for (size_t i = 1; i < levels.size(); ++i)
            EXPECT_NEAR(simulated[i - 1].mean, s(i), 3 * simulated[i - 1].error + discretisation)
                << "speed " << speed << " date " << i;
    }
}

TEST(black_karasinski_pde_solver, levels_adjustments_and_storage)
{
    priced_solver s(0.1, 0.5, levels, true);
    double const  base = s(3);
    for (double& l : s.levels)
        l += 0.1;
    EXPECT_LT(s(3), base);  // read live: higher intensities survive less
    for (double& l : s.levels)
        l -= 0.1;
    s.solver.update(std::vector<double>(s.solver.time_grid().size(), 0.0));
    EXPECT_EQ(s(3), base);
    s.solver.update(std::vector<double>{});
    EXPECT_EQ(s(3), base);

    // An even node count gets a middle node in both modes.
    for (bool const backward : {true, false})
        EXPECT_EQ(priced_solver(0.1, 0.5, levels, backward, 100).solver.states().size(), 101u);

    // The caller's values are stepped in place.
    vector<double> values(101, 1.0);
    s.solver.initial_result(values);
    double const stepped = s.solver.survival_probability(3, false);
    EXPECT_EQ(stepped, base);
    EXPECT_EQ(values[50], base);
    EXPECT_EQ(s.solver.result().data(), values.data());
}

// State prices kept at a level date serve later dates in both modes: the same answers to rounding as a full solve,
// also after a level past the kept date changes; a date before the kept one is priced from the start.
TEST(black_karasinski_pde_solver, kept_state_prices_give_what_a_full_solve_gives)
{
    for (bool const backward : {true, false})
    {
        priced_solver kept(0.5, 1.0, levels, backward), full(0.5, 1.0, levels, backward);
        kept.solver.keep_state_prices(2);
        for (double const shift : {0.0, 0.7})
        {
            kept.levels[3] = full.levels[3] = levels[3] + shift;
            for (size_t i = 1; i < levels.size(); ++i)
                EXPECT_NEAR(kept(i), full(i), 1e-14) << (backward ? "backward" : "forward") << " date " << i;
        }
        kept.solver.update(std::vector<double>(kept.solver.time_grid().size(), 0.01));  // drops them
        full.solver.update(std::vector<double>(full.solver.time_grid().size(), 0.01));
        EXPECT_EQ(kept(4), full(4));
    }
}

// Every input the solver cannot price from is refused, naming the function and what is wrong.
TEST(black_karasinski_pde_solver, refuses_what_it_cannot_price)
{
    auto const parameter = bk_parameter(0.1, 0.5, levels);
    auto const build     = [&](std::vector<double> l, calibration_black_karasinski_settings const& config) {
        black_karasinski_pde_solver(valuation, l, parameter, parameter.levels_parameter_dates(), config);
    };
    auto const with_span = [](double span) {
        return calibration_black_karasinski_settings(tenor("1Y"), 0.0, true, false, 101, span, -10.0, 2.0, 1e-10,
                                                     false, 7.0, 1, 1.0, true);
    };
    priced_solver                s(0.1, 0.5, levels, true);
    priced_solver                forward(0.1, 0.5, levels, false);
    vector<double>               wrong(100);
    std::vector<datetime> const  other_dates = years({0, 1, 2});
    model_black_karasinski const other(parameter, valuation, other_dates, true);
    struct refusal
    {
        std::function<void()> action;
        char const*           function;
        char const*           words;
    };
    refusal const cases[] = {
        {[&] { s.solver.survival_probability(levels.size(), true); }, "survival_probability", "out of range"},
        {[&] { s.solver.initial_result(wrong); }, "initial_result", "one value per node (101), got 100"},
        {[&] { s.solver.update_states(0.0); }, "update_states", "got 0"},
        {[&] { s.solver.update_states(std::nan("")); }, "update_states", "got nan"},
        {[&] { s.solver.update_states(1e-160); }, "update_states", "not vanishing"},
        {[&] { s.solver.update(std::vector<double>(3, 0.0)); }, "update", "one per grid date"},
        {[&] { build(levels, settings(true, 2)); }, "black_karasinski_pde_solver", "at least 3 nodes"},
        {[&] { build({-4.0, -3.5, -3.2}, settings(true)); }, "black_karasinski_pde_solver",
         "holds 3 levels but the parameter has 5 level dates"},
        {[&] { build(levels, with_span(0.0)); }, "black_karasinski_pde_solver", "pde_span must be positive"},
        {[&] { build(levels, with_span(std::nan(""))); }, "black_karasinski_pde_solver", "got nan"},
        {[&] { s.solver.update(other); }, "update", "grid dates"},
        {[&] {
             s.levels[2] = std::nan("");
             s(3);
         },
         "survival_probability", "level 2"},
    };
    for (auto const& c : cases)
        testing::expect_refused(c.action, c.function, c.words);
    forward.levels[1] = std::numeric_limits<double>::infinity();
    testing::expect_refused([&] { forward(2); }, "survival_probability", "is inf, not a finite number");
}
}  // namespace quvira
