#include "simulation_demo.h"

#include "demo_statistics.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

matrix<double> read_correlation(std::string const& file)
{
    std::ifstream  in(file);
    auto const     rows = nlohmann::json::parse(in).at("correlation");
    matrix<double> out(rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows.size(); ++j)
            out(i, j) = rows.at(i).at(j).get<double>();
    return out;
}

// A one-factor rate diffusion of speed `speed` and volatility 1% over 30 yearly dates: at years 10, 20 and 30 the
// deflated 5y bond against the curve in standard errors, and the spread of the simulated log bond against
// Hull-White's. At these speeds the model keeps its states as the short rate's parts (scaled where the raw factor
// states would grow like exp(speed t)).
void fast_reversion_rows(double speed, datetime const& valuation, std::ostream& out)
{
    auto const            act365 = std::make_shared<day_count_convention const>();
    auto const            rates  = std::make_shared<flat_discount_curve>(valuation, 0.025, act365);
    std::vector<datetime> dates;
    for (int y = 0; y <= 30; ++y)
        dates.push_back(valuation + 365.0 * y);
    auto const parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{speed}}, matrix<double>{{0.01}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, act365, MEAN_REVERSION_SPEED);
    size_t const paths  = 20000;
    auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261217, paths, dates.size(), 1, 0,
                                                                true, false, MERSENNE_TWISTER, CPU);
    simulation_manager manager({std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, parameter)},
                               {std::make_shared<change_of_measure const>()}, matrix<double>{{1.0}}, config, dates);
    auto const     curve = diffusion::diffusion_discount_curve(manager.data(0));
    vector<double> deflator(paths), bond(paths);
    manager.states_initialize();
    for (size_t k = 1; k < dates.size(); ++k)
    {
        manager.propagate(k);
        if (k % 10 != 0)
            continue;
        datetime const T = dates[k] + 5 * 365.0;
        curve->discounting(deflator, dates[k]);
        curve->log_df(bond, dates[k], T);
        double mean = 0, squares = 0;
        for (double b : bond)
            mean += b / paths;
        for (double b : bond)
            squares += (b - mean) * (b - mean) / paths;
        double const hull_white = -std::expm1(-5 * speed) / speed * 0.01 * std::sqrt(-std::expm1(-2 * speed * k) / (2 * speed));
        for (size_t p = 0; p < paths; ++p)
            deflator[p] *= std::exp(bond[p]);
        out << std::fixed << std::setprecision(2) << "  " << std::setw(5) << speed << std::setw(6) << k
            << std::setw(12) << error_in_standard_errors(deflator, std::exp(rates->log_df(valuation, T)))
            << std::setprecision(3) << std::setw(16) << std::sqrt(squares) / hull_white << "\n";
    }
}
}  // namespace

void run_simulation_demo(std::string const& data, std::ostream& out)
{
    auto const rate_parameter = parameter_markovian_hjm::read_from_json(data + "/parameter_markovian_hjm.json");
    auto const config         = random_config::read_from_json(data + "/simulation_random_config.json");
    auto const correlation    = read_correlation(data + "/simulation_correlation.json");

    datetime const        valuation = rate_parameter->decays_dates().front();
    auto const            act365    = std::make_shared<day_count_convention const>();
    std::vector<datetime> dates;
    for (int y = 0; y <= 10; ++y)
        dates.push_back(valuation + 365.0 * y);
    auto const rates  = std::make_shared<flat_discount_curve>(valuation, 0.025, act365);
    auto const hazard = std::make_shared<piecewise_flat_hazard_curve>(
        valuation, std::vector<datetime>{dates[3], dates[10]}, std::vector<double>{0.012, 0.02}, act365);
    auto const credit_parameter = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>{{0.2}}, matrix<double>{{0.006}}, matrix<double>{{1.0}}, std::vector<datetime>{valuation},
        std::vector<datetime>{valuation}, act365, MEAN_REVERSION_SPEED);

    simulation_manager manager(
        {std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, rate_parameter),
         std::make_shared<diffusion_credit_markovian_hjm const>(dates, hazard, credit_parameter)},
        {std::make_shared<change_of_measure const>(), std::make_shared<change_of_measure const>()}, correlation, config,
        dates);
    auto const     curve    = diffusion::diffusion_discount_curve(manager.data(0));
    auto const     survival = diffusion::diffusion_survival_curve(manager.data(1));
    size_t const   paths    = manager.number_of_paths();
    vector<double> values(paths);

    out << "Monte-Carlo simulation: two-factor HJM rate and one-factor HJM credit, " << paths << " paths, "
        << dates.size() - 1 << " yearly steps\n";
    out << "repricing error of the initial curves in standard errors (mean of the paths less the curve):\n";
    out << "  year    discount   survival\n" << std::fixed << std::setprecision(2);
    double stepping = 0;  // processor seconds: the demo shares the machine
    manager.states_initialize();
    for (size_t k = 1; k < dates.size(); ++k)
    {
        std::clock_t const start = std::clock();
        manager.propagate(k);
        stepping += double(std::clock() - start) / CLOCKS_PER_SEC;

        curve->discounting(values, dates[k]);
        double const discount = error_in_standard_errors(values, std::exp(rates->log_df(valuation, dates[k])));
        survival->survival_probability(values, dates[k]);
        double const survive =
            error_in_standard_errors(values, std::exp(hazard->log_survival_probability(valuation, dates[k])));
        out << "  " << std::setw(4) << k << std::setw(12) << discount << std::setw(11) << survive << std::endl;
    }
    out << std::setprecision(1) << "path-steps per processor second (both diffusions, draws included): "
        << double(paths * (dates.size() - 1)) / stepping / 1e6 << " million\n";

    out << "fast mean reversion, one-factor rate at 1% volatility, 20000 paths, 30 yearly steps:\n"
        << "  speed  year  5y bond (s.e.)  log-bond spread / Hull-White's\n";
    for (double speed : {0.03, 2.0, 20.0})
        fast_reversion_rows(speed, valuation, out);
}
