#include "credit_demo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <vector>

#include <nlohmann/json.hpp>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/tenor.h"
#include "Zivuzevad/calibration/credit/black_karasinski/black_karasinski_pde_solver.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_black_karasinski.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "demo_statistics.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

using namespace quvira;

namespace
{
// The calibrated Black-Karasinski intensity and a one-factor HJM intensity on the same hazard curve, simulated
// together on `dates` (the solver's grid, which holds every level date): each one's mean survival probability at
// the level dates beside the curve's.
void simulate_beside_hjm(std::string const& data, std::vector<datetime> const& dates,
                         std::vector<datetime> const& level_dates, std::shared_ptr<survival_curve const> const& curve,
                         parameter_black_karasinski const& calibrated, std::ostream& out)
{
    auto const bk  = std::make_shared<diffusion_credit_black_karasinski const>(
        dates, curve, std::make_shared<parameter_black_karasinski const>(calibrated));
    auto const hjm = std::make_shared<diffusion_credit_markovian_hjm const>(
        dates, curve, parameter_markovian_hjm::read_from_json(data + "/hjm_one_factor.json"));
    size_t const paths  = 20000;
    auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 2026, paths, dates.size(), 2, 0,
                                                                false, false, MERSENNE_TWISTER, CPU);
    simulation_manager manager(std::vector<std::shared_ptr<diffusion const>>{bk, hjm},
                               std::vector<std::shared_ptr<change_of_measure const>>(
                                   2, std::make_shared<change_of_measure const>()),
                               matrix<double>{{1.0, 0.5}, {0.5, 1.0}}, config, dates);

    out << "Simulated beside an HJM intensity (correlation 0.5): " << paths << " paths on the " << dates.size() - 1
        << " solver steps; mean survival and its error in standard errors\n";
    out << " years | curve survival | BK simulated | error | HJM simulated | error\n";
    auto const     start = std::chrono::steady_clock::now();
    vector<double> values(paths);
    auto const     row = [&](size_t diffusion_index, datetime const& date, double target)
    {
        diffusion::diffusion_survival_curve(manager.data(diffusion_index))->survival_probability(values, date);
        return std::pair{std::accumulate(values.begin(), values.end(), 0.0) / paths,
                         error_in_standard_errors(values, target)};
    };
    manager.states_initialize();
    for (size_t k = 1, next = 1; k < dates.size(); ++k)
    {
        manager.propagate(k);
        if (next == level_dates.size() || dates[k] != level_dates[next])
            continue;
        ++next;
        double const target = curve->survival_probability(dates.front(), dates[k]);
        auto const [bk_mean, bk_error]   = row(0, dates[k], target);
        auto const [hjm_mean, hjm_error] = row(1, dates[k], target);
        char       line[128];
        std::snprintf(line, sizeof line, " %5.0f | %14.6f | %12.6f | %5.2f | %13.6f | %5.2f\n",
                      (dates[k] - dates.front()) / 365.0, target, bk_mean, bk_error, hjm_mean, hjm_error);
        out << line;
    }
    auto const elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out << "simulated in " << static_cast<int>(elapsed) << " ms\n";
}
}  // namespace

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
    double widest = 0.0;  // one grid for every date, as the calibration lays it
    for (size_t i = 1; i < level_dates.size(); ++i)
        widest = std::max(widest, state_standard_deviation(model, level_dates[i]));
    solver.update_states(widest);
    out << "Black-Karasinski credit levels bootstrapped to a hazard curve (PDE, weekly steps, 101 nodes)\n";
    out << " years | level | exp(level) | curve survival | model survival | error\n";
    for (size_t i = 1; i < level_dates.size(); ++i)
    {
        double const target = curve->survival_probability(valuation, level_dates[i]);
        double const priced = solver.survival_probability(i, true);
        char         row[128];
        std::snprintf(row, sizeof row, " %5.0f | %5.3f | %9.4f%% | %14.10f | %14.10f | %.1e\n",
                      (level_dates[i] - valuation) / 365.0, levels[i - 1], 100.0 * std::exp(levels[i - 1]), target,
                      priced, priced - target);
        out << row;
    }
    out << level_dates.size() - 1 << " levels calibrated in " << static_cast<int>(elapsed) << " ms\n";
    simulate_beside_hjm(data, solver.time_grid(), level_dates, curve, parameter, out);
}
