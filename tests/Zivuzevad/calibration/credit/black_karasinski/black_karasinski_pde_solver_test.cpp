#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/error.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"
#include "Zivuzevad/diffusion/sample_estimate.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "bk_fixture.h"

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

// Backward and forward agree to discretisation error, and halving the step while doubling the nodes divides the
// error (against a fine solve) by about four.
TEST(black_karasinski_pde_solver, modes_agree_and_converge_at_second_order)
{
    double const reference = priced_solver(0.1, 0.8, levels, true, 801, 1.0)(4);
    double const coarse    = priced_solver(0.1, 0.8, levels, true, 51, 28.0)(4);
    double const fine      = priced_solver(0.1, 0.8, levels, true, 101, 14.0)(4);
    double const ratio     = (coarse - reference) / (fine - reference);
    EXPECT_GT(ratio, 3.0);
    EXPECT_LT(ratio, 5.0);
    EXPECT_NEAR(priced_solver(0.1, 0.8, levels, false, 101, 14.0)(4), fine, 5 * std::abs(fine - reference));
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
        EXPECT_NEAR(s(i), std::exp(log_price[0]), 2e-5) << "date " << i;
    }
}

// The Monte-Carlo credit diffusion on the solver's own grid dates (so that both take the level at each step's
// start): its mean survival, exp of minus the path's trapezoid of the intensity, at every level date within 3
// standard errors plus both discretisation errors, measured against a daily 801-node solve: this 101-node grid is
// off by up to 1.3e-4 (unit decay at four years; the weekly step adds under 7e-6), the weekly trapezoid's exact
// expectation (the model's expansion) by up to 2.3e-6.
TEST(black_karasinski_pde_solver, agrees_with_the_simulated_credit_diffusion)
{
    double const discretisation = 1.5e-4;
    size_t const paths          = 40000;
    for (auto const& [speed, backward] : {std::pair{0.0, true}, std::pair{0.3, false}})
    {
        priced_solver                s(speed, 0.8, levels, backward);
        std::vector<datetime> const& dates  = s.solver.time_grid();
        auto const                   hazard = std::make_shared<piecewise_flat_hazard_curve const>(
            valuation, years({4}), std::vector<double>{0.03}, act365);
        auto const credit = std::make_shared<diffusion_credit_black_karasinski const>(
            dates, hazard, std::make_shared<parameter_black_karasinski const>(s.parameter));
        auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261216, paths, dates.size(), 1,
                                                                  0, true, false, MERSENNE_TWISTER, CPU);
        simulation_manager manager({credit}, {std::make_shared<change_of_measure const>()}, matrix<double>{{1.0}},
                                   config, dates);
        manager.states_initialize();
        auto const                   survival    = diffusion::diffusion_survival_curve(manager.data(0));
        std::vector<datetime> const& level_dates = s.parameter.levels_parameter_dates();
        vector<double>               simulated(paths);
        size_t                       i = 1;
        for (size_t k = 1; k < dates.size(); ++k)
        {
            manager.propagate(k);
            if (i == level_dates.size() || dates[k] != level_dates[i])
                continue;
            survival->survival_probability(simulated, dates[k]);
            auto const e = simulation_test::sample(simulated);
            EXPECT_NEAR(e.mean, s(i), 3 * e.error + discretisation) << "speed " << speed << " date " << i;
            ++i;
        }
        EXPECT_EQ(i, levels.size());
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

TEST(black_karasinski_pde_solver, refuses_what_it_cannot_price)
{
    priced_solver s(0.1, 0.5, levels, true);
    EXPECT_THROW(s.solver.survival_probability(levels.size(), true), Error);
    vector<double> wrong(100);
    EXPECT_THROW(s.solver.initial_result(wrong), Error);
    EXPECT_THROW(s.solver.update_states(0.0), Error);
    EXPECT_THROW(s.solver.update_states(std::nan("")), Error);
    EXPECT_THROW(s.solver.update(std::vector<double>(3, 0.0)), Error);

    auto const                            parameter = bk_parameter(0.1, 0.5, levels);
    std::vector<double>                   l         = levels;
    calibration_black_karasinski_settings tiny      = settings(true, 2);
    EXPECT_THROW(black_karasinski_pde_solver(valuation, l, parameter, parameter.levels_parameter_dates(), tiny), Error);

    // A model on other dates than the solver's grid.
    model_black_karasinski const other(parameter, valuation, years({0, 1, 2}), true);
    EXPECT_THROW(s.solver.update(other), Error);
}
}  // namespace quvira
