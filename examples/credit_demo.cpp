#include "credit_demo.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/tenor.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

using namespace quvira;

void run_credit_demo(std::string const& data, std::ostream& out)
{
    std::ifstream        file(data + "/survival_curve.json");
    nlohmann::json const input = nlohmann::json::parse(file);
    datetime const       valuation(input.at("valuation_date").get<double>());
    auto const           act365 = std::make_shared<day_count_convention const>();
    std::vector<datetime> curve_dates, level_dates{valuation};
    for (double const y : input.at("years").get<std::vector<double>>())
    {
        curve_dates.emplace_back(valuation.value() + 365.0 * y);
        level_dates.push_back(curve_dates.back());
    }
    auto const curve = std::make_shared<piecewise_flat_hazard_curve const>(
        valuation, curve_dates, input.at("hazard_rates").get<std::vector<double>>(), act365);
    auto const settings = std::make_shared<calibration_black_karasinski_settings const>(
        tenor("1Y"), 0.0, true, false, 101, 5.0, -10.0, 2.0, 1e-10, false, 7.0, 1, 1.0, true);
    auto hjm = std::make_shared<parameter_markovian_hjm>(
        matrix<double>{{input.at("level_speed").get<double>()}}, matrix<double>{{input.at("level_volatility").get<double>()}},
        matrix<double>{{1.0}}, std::vector{valuation}, std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
    parameter_black_karasinski parameter(hjm, std::vector<double>(level_dates.size(), -4.0), level_dates, 7, 16);

    auto const start = std::chrono::steady_clock::now();
    calibration_credit_black_karasinski(valuation, curve, settings, nullptr, matrix<double>{}).calibrate_level(parameter);
    auto const elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    std::vector<double>          levels = parameter.levels_parameter();
    black_karasinski_pde_solver  solver(valuation, levels, parameter, level_dates, *settings);
    model_black_karasinski const model(parameter, valuation, solver.time_grid(), true);
    solver.update(model);
    out << "Black-Karasinski credit levels bootstrapped to a hazard curve (PDE, weekly steps, 101 nodes)\n";
    out << " years | level | exp(level) | curve survival | model survival | error\n";
    for (size_t i = 1; i < level_dates.size(); ++i)
    {
        solver.update_states(state_standard_deviation(model, level_dates[i]));
        double const target = curve->survival_probability(valuation, level_dates[i]);
        double const priced = solver.survival_probability(i, true);
        char         row[128];
        std::snprintf(row, sizeof row, " %5.0f | %5.3f | %9.4f%% | %14.10f | %14.10f | %.1e\n",
                      (level_dates[i] - valuation) / 365.0, levels[i - 1], 100.0 * std::exp(levels[i - 1]), target,
                      priced, priced - target);
        out << row;
    }
    out << level_dates.size() - 1 << " levels calibrated in " << static_cast<int>(elapsed) << " ms\n";
}
