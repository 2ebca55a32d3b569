#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "bk_fixture.h"

namespace quvira
{
using namespace bk_test;

namespace
{
// Yearly hazards rising evenly from 0.5% in the first year to 3% in the last.
std::shared_ptr<survival_curve const> rising_curve(int years_long)
{
    std::vector<double> offsets, hazards;
    for (int y = 1; y <= years_long; ++y)
    {
        offsets.push_back(y);
        hazards.push_back(0.005 + 0.025 * (y - 1) / (years_long - 1));
    }
    return std::make_shared<piecewise_flat_hazard_curve const>(valuation, years(offsets), hazards, act365);
}

// The survival probability to every level date after the first, stepped forward once on a fine grid.
std::vector<double> fine_solve(parameter_black_karasinski const& p, size_t nodes)
{
    auto const                   config = settings(false, nodes, 7.0);
    std::vector<double>          levels = p.levels_parameter();
    auto const&                  dates  = p.levels_parameter_dates();
    black_karasinski_pde_solver  solver(valuation, levels, p, dates, config);
    model_black_karasinski const model(p, valuation, solver.time_grid(), true);
    solver.update(model);
    solver.update_states(state_standard_deviation(model, dates.back()));
    std::vector<double> out;
    for (size_t i = 1; i < dates.size(); ++i)
    {
        out.push_back(solver.survival_probability(i, true));
        solver.keep_state_prices(i);
    }
    return out;
}
}  // namespace

// Levels bootstrapped at the settings users run (101 nodes over +- 7 deviations, weekly steps) reprice the curve
// under the model at every level date within 1e-5 (0.1bp), on 5- and 30-year curves, the first date of a long curve
// within 1e-6 as on a short one. The model's survival is a 401-node solve of the same levels, which is within 2e-7 of
// an 801-node one (checked on the hardest row) and of a 1601-node daily one (0.004bp at worst). Beyond (volatility
// 1.5 over 30 years, sigma^2 T of 67) the same holds here, with more nodes than asked for.
TEST(calibration_credit_black_karasinski, reprices_long_and_short_curves_under_the_model)
{
    struct case_
    {
        double speed, volatility;
        int    years_long;
        bool   backward;
    };
    case_ const cases[] = {{0.0, 0.2, 30, true},  {0.0, 0.6, 30, false}, {0.0, 1.0, 30, true}, {0.03, 1.0, 30, false},
                           {0.5, 1.0, 30, true},  {2.0, 1.0, 30, false}, {0.0, 1.5, 30, true}, {0.0, 1.0, 5, false},
                           {0.1, 1.5, 5, true},   {2.0, 0.2, 5, false}};
    for (auto const& c : cases)
    {
        std::string const label = "speed " + std::to_string(c.speed) + " volatility " + std::to_string(c.volatility) +
                                  " " + std::to_string(c.years_long) + " years" + (c.backward ? " backward" : " forward");
        auto const curve  = rising_curve(c.years_long);
        auto const config = std::make_shared<calibration_black_karasinski_settings const>(settings(c.backward));
        auto p = bk_parameter(c.speed, c.volatility, std::vector<double>(static_cast<size_t>(c.years_long) + 1, -4.0));
        calibration_credit_black_karasinski const calibration(valuation, curve, config, nullptr, matrix<double>{});
        calibration.calibrate_level(p);
        EXPECT_EQ(calibration.last_fit().solver_status, "every level found") << label;
        auto const  model = fine_solve(p, 401);
        auto const& dates = p.levels_parameter_dates();
        for (size_t i = 1; i < dates.size(); ++i)
            EXPECT_NEAR(model[i - 1], curve->survival_probability(valuation, dates[i]), i == 1 ? 1e-6 : 1e-5)
                << label << " date " << i;
        if (c.years_long == 30 && c.speed == 0.0 && c.volatility == 1.0)
        {
            auto const finer = fine_solve(p, 801);
            for (size_t i = 0; i < finer.size(); ++i)
                EXPECT_NEAR(model[i], finer[i], 2e-7) << label << " date " << i + 1;
        }
    }
}

// Steps whose reaction exceeds 1 + sqrt 2 near the middle (yearly steps at high levels, coarse grids) are split:
// the survival stays in [0, 1] and falls date by date, in both modes, which agree.
TEST(black_karasinski_pde_solver, split_steps_keep_survival_in_the_unit_interval)
{
    struct case_
    {
        double level, volatility, step;
        size_t nodes;
    };
    case_ const cases[] = {{2.0, 1.0, 365.0, 101}, {2.0, 0.2, 365.0, 101}, {1.0, 0.2, 365.0, 11},
                           {3.0, 1.0, 365.0, 11},  {0.0, 1.0, 91.0, 11},   {2.0, 1.0, 7.0, 101}};
    for (auto const& c : cases)
    {
        std::vector<double> survival[2];
        for (bool const backward : {true, false})
        {
            auto                         p      = bk_parameter(0.0, c.volatility, std::vector<double>(6, c.level));
            std::vector<double>          levels = p.levels_parameter();
            auto const                   config = settings(backward, c.nodes, c.step);
            black_karasinski_pde_solver  solver(valuation, levels, p, p.levels_parameter_dates(), config);
            model_black_karasinski const model(p, valuation, solver.time_grid(), true);
            solver.update(model);
            solver.update_states(state_standard_deviation(model, p.levels_parameter_dates().back()));
            double previous = 1.0;
            for (size_t i = 1; i < 6; ++i)
            {
                double const s = solver.survival_probability(i, true);
                EXPECT_GE(s, 0.0) << "level " << c.level << " step " << c.step << " nodes " << c.nodes << " date " << i;
                EXPECT_LE(s, previous) << "level " << c.level << " step " << c.step << " nodes " << c.nodes;
                previous = s;
                survival[backward ? 0 : 1].push_back(s);
            }
        }
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(survival[0][i], survival[1][i], 1e-13 + 1e-9 * survival[0][i]) << "level " << c.level;
    }
}

// Bootstraps of two parameter sets on one calibration object at once: each report the object keeps is one whole
// fit's (five level dates), never a mix of the two.
TEST(calibration_credit_black_karasinski, concurrent_fits_keep_whole_reports)
{
    auto const curve = std::make_shared<piecewise_flat_hazard_curve const>(
        valuation, years({1, 2, 3, 4, 5}), std::vector<double>{0.01, 0.015, 0.02, 0.025, 0.03}, act365);
    auto const config = std::make_shared<calibration_black_karasinski_settings const>(settings(true, 41, 28.0));
    calibration_credit_black_karasinski const calibration(valuation, curve, config, nullptr, matrix<double>{});
    for (int round = 0; round < 20; ++round)
    {
        auto        run = [&](double volatility) {
            auto p = bk_parameter(0.1, volatility, std::vector<double>(6, -3.0));
            calibration.calibrate_level(p);
        };
        std::thread first(run, 0.5), second(run, 0.8);
        first.join();
        second.join();
        auto const fit = calibration.last_fit();
        EXPECT_EQ(fit.targets, 5u) << "round " << round;
        EXPECT_EQ(fit.solver_status, "every level found") << "round " << round;
    }
}
}  // namespace quvira
