/*
 * Simulates a Cheyette rate diffusion, read from JSON, on quarterly dates for ten years, then
 * checks the mean simulated discount factor against the flat curve. The valuation date is the
 * first decay date of the underlying HJM parameters. The manager carries only this one diffusion,
 * with the HJM correlation and a default change of measure. After every eighth step (every two
 * years) it prints the curve's discount factor, the Monte Carlo mean, their gap and the standard
 * error in bp, and the model's variance at that date.
 */
#include "cheyette_demo.h"

#include <cmath>
#include <iomanip>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

void run_cheyette_demo(std::string const& data, std::ostream& out)
{
    using namespace quvira;
    auto const parameter = parameter_cheyette::read_from_json(data + "/parameter_cheyette.json");
    auto const hjm       = parameter->parameters();
    datetime const valuation = hjm->decays_dates().front();

    std::vector<datetime> dates;
    // Quarters are rounded to whole days. For example, q = 1 gives round(91.25) = 91 and q = 2
    // gives round(182.5) = 183, and q runs 0 to 40, giving 41 dates.
    for (int q = 0; q <= 40; ++q)
        dates.push_back(valuation + std::round(365.0 * q / 4.0));
    auto const curve = std::make_shared<flat_discount_curve const>(valuation, 0.025, hjm->day_convention());
    auto const rate  = std::make_shared<diffusion_ir_cheyette const>(dates, curve, parameter);

    size_t const paths  = 20000;
    auto const   config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261216, paths, dates.size(),
                                                                rate->number_of_factors(), 0, true, false,
                                                                MERSENNE_TWISTER, CPU);
    simulation_manager manager({rate}, {std::make_shared<change_of_measure const>()}, hjm->correlation(), config,
                               dates);
    // The discount view reads the manager's data for diffusion 0 and is built once, before the
    // steps. It is queried after each propagate so it reflects the states at that date.
    auto const view = diffusion::diffusion_discount_curve(manager.data(0));

    out << std::defaultfloat << std::setprecision(6);
    out << "Cheyette diffusion, " << rate->number_of_factors() << " factor, skew "
        << parameter->skew_parameter()(0, 0) << ", long-term skew level " << parameter->long_term_skew_level()
        << ", " << paths << " paths, quarterly steps\n";
    out << "  year   P0(0,t)    mean D(t)   error(bp)  std err(bp)  skew-weighted variance\n";
    model_cheyette const model(*parameter, valuation, dates, false, false);
    vector<double>       discount(paths);
    manager.states_initialize();
    for (size_t k = 1; k < dates.size(); ++k)
    {
        manager.propagate(k);
        // Only k = 8, 16, 24, 32 and 40 are reported, which are years 2, 4, 6, 8 and 10. propagate
        // still runs at every step.
        if (k % 8 != 0)
            continue;
        view->discounting(discount, dates[k]);
        double sum = 0.0, squares = 0.0;
        for (double d : discount)
        {
            sum += d;
            squares += d * d;
        }
        // The variance is taken as E[d²] − mean², the population form, and divided by paths once
        // more to give the standard error of the mean.
        double const mean = sum / paths, error = std::sqrt((squares / paths - mean * mean) / paths);
        // exp of the curve's log discount factor gives the initial curve's P(0, t) for comparison.
        double const P0   = std::exp(curve->log_df(valuation, dates[k]));
        out << std::fixed << std::setw(6) << k / 4 << std::setprecision(6) << std::setw(11) << P0 << std::setw(12)
            << mean << std::setprecision(2) << std::setw(11) << 1e4 * (mean - P0) << std::setw(12) << 1e4 * error
            << std::setprecision(6) << std::setw(14) << model.variance(dates[k]) << '\n';
    }
}
