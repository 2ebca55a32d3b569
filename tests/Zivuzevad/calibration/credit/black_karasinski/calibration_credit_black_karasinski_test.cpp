#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Core/error.h"
#include "Core/logger.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "bk_fixture.h"
#include "bk_simulation.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace bk_test;

namespace
{
constexpr char const* source = "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski";

// Hazard rates 1%, 1.5%, 2%, 2.5%, 3% over the five years after the valuation date.
std::shared_ptr<survival_curve const> hazard_curve(double last = 0.03)
{
    return std::make_shared<piecewise_flat_hazard_curve const>(valuation, years({1, 2, 3, 4, 5}),
                                                               std::vector<double>{0.01, 0.015, 0.02, 0.025, last},
                                                               act365);
}

std::shared_ptr<parameter_markovian_hjm const> two_factor_rates()
{
    return std::make_shared<parameter_markovian_hjm const>(matrix<double>{{0.05, 0.6}}, matrix<double>{{0.01, 0.008}},
                                                           matrix<double>{{1.0, -0.5}, {-0.5, 1.0}}, years({0}),
                                                           years({0}), act365, MEAN_REVERSION_SPEED);
}

// The solver's survival probability to each level date on a fresh solver, against the curve.
void expect_reprices(parameter_black_karasinski const& p, calibration_black_karasinski_settings const& config,
                     std::shared_ptr<survival_curve const> const& curve, std::vector<double> const& adjustment_rho,
                     std::string const& label, double tolerance = 1e-9)
{
    std::vector<double>                  levels = p.levels_parameter();
    auto const&                          dates  = p.levels_parameter_dates();
    black_karasinski_pde_solver          solver(valuation, levels, p, dates, config);
    model_black_karasinski const         model(p, valuation, solver.time_grid(), true);
    solver.update(model);
    auto const                           rate_parameters = two_factor_rates();
    std::unique_ptr<model_markovian_hjm> rates;
    vector<double>                       rho(adjustment_rho.size()), work(adjustment_rho.size());
    std::copy(adjustment_rho.begin(), adjustment_rho.end(), rho.begin());
    if (!adjustment_rho.empty())
        rates = std::make_unique<model_markovian_hjm>(*rate_parameters, valuation, solver.time_grid(), false,
                                                      std::vector<datetime>{});
    double widest = 0.0;  // one grid for every date, as the calibration lays it
    for (size_t i = 1; i < dates.size(); ++i)
        widest = std::max(widest, state_standard_deviation(model, dates[i]));
    solver.update_states(widest);
    for (size_t i = 1; i < dates.size(); ++i)
    {
        solver.update(credit_ir_adjustments(dates[i], !adjustment_rho.empty(), solver.time_grid(), rates,
                                            model.hjm_model()->incremental_volatility_sv(), rho, work));
        EXPECT_NEAR(solver.survival_probability(i, true), curve->survival_probability(valuation, dates[i]), tolerance)
            << label << " date " << i;
    }
}

parameter_black_karasinski start() { return bk_parameter(0.1, 0.6, {-3.0, -3.0, -3.0, -3.0, -3.0, -3.0}); }

std::shared_ptr<calibration_black_karasinski_settings const> with_tolerance(double tolerance, double upper = 2.0)
{
    return std::make_shared<calibration_black_karasinski_settings const>(
        tenor("1Y"), 0.0, true, false, 101, 7.0, -10.0, upper, tolerance, false, 7.0, 1, 1.0, false);
}

// Collects what the logger writes while alive.
struct captured_log
{
    std::vector<std::string> lines;
    logger::sink_type        previous = logger::set_sink([this](std::string const& line) { lines.push_back(line); });
    ~captured_log() { logger::set_sink(previous); }
};
}  // namespace

// Both modes, with and without bracket updates, and with the adjustment of a correlated two-factor rate model: every
// level date repriced within the tolerance, the last level a copy of the one before.
TEST(calibration_credit_black_karasinski, reprices_the_survival_curve)
{
    struct case_
    {
        bool backward, update_bounds, adjust;
    };
    for (auto const c : {case_{true, true, false}, case_{false, true, false}, case_{true, false, false},
                         case_{true, true, true}})
    {
        auto const config = std::make_shared<calibration_black_karasinski_settings const>(
            settings(c.backward, 101, 7.0, c.adjust, c.update_bounds));
        std::vector<double> const rho = {0.3, -0.2};
        calibration_credit_black_karasinski const calibration(valuation, hazard_curve(), config, two_factor_rates(),
                                                              matrix<double>{{0.3, -0.2}});
        auto p = start();
        calibration.calibrate_level(p);
        std::string const label = std::string(c.backward ? "backward" : "forward") +
                                  (c.update_bounds ? " updating bounds" : "") + (c.adjust ? " adjusted" : "");
        expect_reprices(p, *config, hazard_curve(), c.adjust ? rho : std::vector<double>{}, label);
        EXPECT_EQ(p.levels_parameter()[5], p.levels_parameter()[4]) << label;
    }
}

// The calibrated levels under the model itself, at the settings users run (101 nodes, weekly steps): its conditional
// survival (the expansion of the model's weekly trapezoid) within 1e-5 of the curve at every level date, and the
// simulated credit diffusion within 4 standard errors of it, over speeds 0 to 2 and volatilities 0.2 to 1.5 in both
// modes. With the rate adjustment the curve holds under the shifted state, which only the solver prices: an
// 801-node solve of the calibrated levels stands in for the model there.
TEST(calibration_credit_black_karasinski, reprices_the_curve_under_the_model_over_speeds_and_volatilities)
{
    struct case_
    {
        double speed, volatility;
        bool   backward, adjust;
    };
    case_ const cases[] = {{0.0, 0.2, true, false}, {0.0, 1.5, false, false}, {0.5, 0.6, true, false},
                           {1.0, 1.0, false, false}, {2.0, 1.5, true, false},  {1.0, 1.0, true, true},
                           {2.0, 0.2, false, true}};
    std::vector<double> const rho = {0.3, -0.2};
    unsigned seed = 20261217;  // a stream of its own per row
    for (auto const& c : cases)
    {
        ++seed;
        std::string const label = "speed " + std::to_string(c.speed) + " volatility " + std::to_string(c.volatility) +
                                  (c.backward ? " backward" : " forward") + (c.adjust ? " adjusted" : "");
        auto const config = std::make_shared<calibration_black_karasinski_settings const>(
            settings(c.backward, 101, 7.0, c.adjust));
        auto p = bk_parameter(c.speed, c.volatility, std::vector<double>(6, -4.0));
        calibration_credit_black_karasinski(valuation, hazard_curve(), config, two_factor_rates(),
                                            matrix<double>{{rho[0], rho[1]}})
            .calibrate_level(p);
        if (c.adjust)
        {
            expect_reprices(p, settings(true, 801, 7.0, true), hazard_curve(), rho, label, 1e-5);
            continue;
        }
        auto const&                  dates = p.levels_parameter_dates();
        model_black_karasinski const model(p, valuation, dates, true);
        std::vector<double>          levels = p.levels_parameter();
        black_karasinski_pde_solver const weekly(valuation, levels, p, dates, *config);
        auto const   simulated = simulated_survival(p, weekly.time_grid(), 20000, seed);
        matrix<double> states(2, 1);
        vector<double> log_survival(1);
        for (size_t i = 1; i < dates.size(); ++i)
        {
            double const curve = hazard_curve()->survival_probability(valuation, dates[i]);
            model.conditional_price(states, valuation, dates[i], log_survival);
            EXPECT_NEAR(std::exp(log_survival[0]), curve, 1e-5) << label << " date " << i;
            EXPECT_NEAR(simulated[i - 1].mean, curve, 4 * simulated[i - 1].error + 1e-5) << label << " date " << i;
        }
    }
}

// With rate adjustments, the credit factor's correlations must be one row or one column that, bordering the rates'
// own correlation, still make a correlation; nothing is changed before the refusal.
TEST(calibration_credit_black_karasinski, refuses_correlations_that_are_not_one)
{
    double const nan          = std::numeric_limits<double>::quiet_NaN();
    auto const   four_factors = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.05, 0.3, 0.6, 1.0}}, matrix<double>{{0.01, 0.01, 0.01, 0.01}},
        matrix<double>{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, years({0}), years({0}), act365,
        MEAN_REVERSION_SPEED);
    struct refusal
    {
        std::shared_ptr<parameter_markovian_hjm const> rates;
        matrix<double>                                 correlation;
        char const*                                    words;
    };
    refusal const cases[] = {
        {two_factor_rates(), matrix<double>{{5.0, 0.0}}, "(1, 0) is 5, outside [-1, 1]"},
        {two_factor_rates(), matrix<double>{{0.1, nan}}, "(2, 0) is nan, outside [-1, 1]"},
        {four_factors, matrix<double>{{0.1, 0.1}, {0.1, 0.1}}, "one row or one column, got 2 x 2"},
        {two_factor_rates(), matrix<double>{{0.9, 0.9}}, "not positive semi-definite"},  // rates at -0.5
    };
    auto const adjusting = std::make_shared<calibration_black_karasinski_settings const>(settings(true, 101, 7.0, true));
    for (auto const& c : cases)
    {
        auto p = start();
        testing::expect_refused(
            [&] { calibration_credit_black_karasinski(valuation, hazard_curve(), adjusting, c.rates, c.correlation)
                      .calibrate_level(p); },
            "calibrate_level", c.words);
        EXPECT_EQ(p.levels_parameter(), start().levels_parameter()) << c.words;
    }
    auto p = start();  // a column serves as well as a row
    EXPECT_NO_THROW(calibration_credit_black_karasinski(valuation, hazard_curve(), adjusting, two_factor_rates(),
                                                        matrix<double>{{0.3}, {-0.2}})
                        .calibrate_level(p));
}

// The last fit stays readable: every level found within the tolerance, or, when no level reaches a date, that date;
// a misfit beyond the tolerance (here one below rounding) is warned of, naming the date.
TEST(calibration_credit_black_karasinski, keeps_the_last_fit_and_warns_of_a_misfit)
{
    calibration_credit_black_karasinski const fitting(valuation, hazard_curve(), with_tolerance(1e-10), nullptr,
                                                      matrix<double>{});
    EXPECT_FALSE(fitting.last_fit().has_run);
    captured_log log;
    auto         p = start();
    fitting.calibrate_level(p);
    auto const& fit = fitting.last_fit();
    EXPECT_TRUE(fit.has_run);
    EXPECT_EQ(fit.solver_status, "every level found");
    EXPECT_EQ(fit.targets, 5u);
    EXPECT_GT(fit.iterations, 5u);
    EXPECT_LE(fit.worst_misfit_bp, 1e-6);
    EXPECT_LE(fit.rms_misfit_bp, fit.worst_misfit_bp);
    EXPECT_FALSE(fit.worst_target.empty());
    EXPECT_TRUE(log.lines.empty());

    calibration_credit_black_karasinski const below_rounding(valuation, hazard_curve(), with_tolerance(1e-19),
                                                             nullptr, matrix<double>{});
    auto q = start();
    below_rounding.calibrate_level(q);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("misses the curve by"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(below_rounding.last_fit().worst_target), std::string::npos) << log.lines[0];

    // A 300% hazard in the last year lies beyond the level bound of 0.
    calibration_credit_black_karasinski const impossible(valuation, hazard_curve(3.0), with_tolerance(1e-10, 0.0),
                                                         nullptr, matrix<double>{});
    auto r = start();
    EXPECT_THROW(impossible.calibrate_level(r), Error);
    std::string const last_date = r.levels_parameter_dates()[5].to_string();
    EXPECT_EQ(impossible.last_fit().solver_status, "no level found for " + last_date);
    EXPECT_EQ(impossible.last_fit().worst_target, last_date);
    EXPECT_EQ(impossible.last_fit().targets, 5u);
}

TEST(calibration_credit_black_karasinski, levels_that_fit_stay)
{
    auto const config = std::make_shared<calibration_black_karasinski_settings const>(settings(true));
    calibration_credit_black_karasinski const calibration(valuation, hazard_curve(), config, nullptr, matrix<double>{});
    auto p = start();
    calibration.calibrate_level(p);
    auto const fitted = p.levels_parameter();
    calibration.calibrate_level(p);
    EXPECT_EQ(p.levels_parameter(), fitted);
}

TEST(calibration_credit_black_karasinski, failures_keep_what_was_calibrated)
{
    // A correlation per rate factor is required when adjusting: nothing changes before the check.
    auto const adjusting = std::make_shared<calibration_black_karasinski_settings const>(settings(true, 101, 7.0, true));
    calibration_credit_black_karasinski const wrong_size(valuation, hazard_curve(), adjusting, two_factor_rates(),
                                                         matrix<double>{{0.3}});
    auto p = start();
    testing::expect_error_at([&] { wrong_size.calibrate_level(p); },
                             {"calibrate_level", source, 108,
                              "Expected ir_parameters_->number_of_factors() == correlation_credit_ir_.size() to be "
                              "true, but got false.  correlation matrix has the wron size: expected 2 given 1"});
    EXPECT_EQ(p.levels_parameter(), start().levels_parameter());

    // A hazard of 300% in the last year lies beyond the level bound: the first four levels stay calibrated.
    auto const bounded = std::make_shared<calibration_black_karasinski_settings const>(
        settings(true, 101, 7.0, false, false, -10.0, 0.0));
    calibration_credit_black_karasinski const impossible(valuation, hazard_curve(3.0), bounded, nullptr,
                                                         matrix<double>{});
    testing::expect_error_at([&] { impossible.calibrate_level(p); },
                             {"calibrate_level", source, 174, " black karasinski model not calibrated."});
    auto q = start();
    calibration_credit_black_karasinski(valuation, hazard_curve(), bounded, nullptr, matrix<double>{})
        .calibrate_level(q);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(p.levels_parameter()[i], q.levels_parameter()[i], 1e-6) << i;

    // Level dates that start after the valuation date.
    std::vector<double>       levels = {-3.0, -3.0};
    auto hjm = std::make_shared<parameter_markovian_hjm>(matrix<double>{{0.1}}, matrix<double>{{0.6}},
                                                         matrix<double>{{1.0}}, years({0}), years({0}), act365,
                                                         MEAN_REVERSION_SPEED);
    parameter_black_karasinski after(hjm, levels, years({1, 2}), 7, 16);
    EXPECT_THROW(impossible.calibrate_level(after), Error);
}

TEST(calibration_credit_black_karasinski, debug_writes_one_line_of_levels)
{
    std::vector<std::string> lines;
    auto const previous = logger::set_sink([&](std::string const& line) { lines.push_back(line); });
    int const  cutoff   = logger::GetCurrentVerbosityCutoff();
    logger::SetVerbosityCutoff(0);
    auto const config = std::make_shared<calibration_black_karasinski_settings const>(
        settings(true, 101, 7.0, false, true, -10.0, 2.0, true));
    auto p = start();
    calibration_credit_black_karasinski(valuation, hazard_curve(), config, nullptr, matrix<double>{}).calibrate_level(p);
    logger::SetVerbosityCutoff(cutoff);
    logger::set_sink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Calibrated credit levels: ["), std::string::npos) << lines[0];
}
}  // namespace quvira
