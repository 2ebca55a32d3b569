#include <gtest/gtest.h>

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

// The model survival probability to each level date on a fresh solver, against the curve.
void expect_reprices(parameter_black_karasinski const& p, calibration_black_karasinski_settings const& config,
                     std::shared_ptr<survival_curve const> const& curve, std::vector<double> const& adjustment_rho,
                     std::string const& label)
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
    for (size_t i = 1; i < dates.size(); ++i)
    {
        solver.update_states(state_standard_deviation(model, dates[i]));
        solver.update(credit_ir_adjustments(dates[i], !adjustment_rho.empty(), solver.time_grid(), rates,
                                            model.hjm_model()->incremental_volatility_sv(), rho, work));
        EXPECT_NEAR(solver.survival_probability(i, true), curve->survival_probability(valuation, dates[i]), 1e-9)
            << label << " date " << i;
    }
}

parameter_black_karasinski start() { return bk_parameter(0.1, 0.6, {-3.0, -3.0, -3.0, -3.0, -3.0, -3.0}); }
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
