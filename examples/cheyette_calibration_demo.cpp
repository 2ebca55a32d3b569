/*
 * Calibrates a one-factor Cheyette model with skew to a smile and prints the fit strike by strike.
 * Each target carries a swap and its strikes. Each strike's quote is taken from the JSON array
 * under that target's expiry tenor, at the same position as the strike. The starting HJM parameter
 * has one decay and one volatility row per target expiry. The table therefore pairs row i of the
 * fitted volatilities and skews with target i. After fitting, a model is built on the fitted
 * volatility dates. Its variance at each expiry drives the model volatilities. The fitted
 * parameters are written to a fixed file name in the temporary directory.
 */
#include "cheyette_calibration_demo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Market/flat_discount_curve.h"
#include "Market/ir_volatility_table.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

using namespace quvira;

void run_cheyette_calibration_demo(std::string const& data, std::ostream& out)
{
    auto const configuration = calibration_ir_targets_configuration::read_from_json(data + "/cheyette_targets.json");
    std::ifstream        file(data + "/cheyette_smile.json");
    nlohmann::json const market = nlohmann::json::parse(file);

    datetime const valuation(market.at("valuation_date").get<double>());
    // A default day count is built here and shared by the curve, the calibration and the starting
    // parameter.
    auto const     day_count = std::make_shared<day_count_convention const>();
    auto const curve = std::make_shared<flat_discount_curve const>(valuation, market.at("flat_rate").get<double>(),
                                                                   day_count);
    calibration_ir_cheyette const calibration(valuation, curve, configuration, day_count);
    auto const&                   targets = calibration.swaptions();

    // The quotes of each expiry, strike by strike, in the configuration's order.
    std::vector<ir_volatility_table::quote> quotes;
    std::vector<datetime>                   expiries;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        auto const& s      = *targets[i]->swaptions();
        // For each expiry the JSON holds an array, and entry j is the normal volatility in bp for
        // strike j. The array needs at least as many entries as the target has strikes, or at
        // throws.
        auto const& quoted = market.at("normal_volatilities_bp").at(configuration->expiries()[i].to_string());
        for (size_t j = 0; j < s.strikes().size(); ++j)
            quotes.push_back({s.swap()->expiry(), s.swap()->end(), s.strikes()[j], 1e-4 * quoted.at(j).get<double>()});
        // Each target's expiry becomes a volatility date of the starting parameter, giving one
        // volatility row per target.
        expiries.push_back(targets[i]->expiry());
    }
    auto const surface = std::make_shared<ir_volatility_table const>(valuation, quotes);

    // One decay, and a volatility on each expiry (the model's variance is known on its volatility dates).
    auto const start    = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>(1, 1, 0.05), matrix<double>(expiries.size(), 1, 0.008), matrix<double>(1, 1, 1.0),
        std::vector{valuation}, expiries, day_count, MEAN_REVERSION_SPEED);
    // The three ranges are passed as given. The run uses at most 30 of whatever the 30 counts,
    // with a 1e-12 setting.
    auto const settings = std::make_shared<calibration_cheyette_settings const>(
        std::vector<double>{0.001, 0.05}, std::vector<double>{-0.05, 0.3}, std::vector<double>{0.01, 4.0},
        MEAN_REVERSION_SPEED, false, 30, 1e-12);

    // Only calibrate is timed.
    auto const t0     = std::chrono::steady_clock::now();
    auto const fitted = calibration.calibrate(surface, settings, start);
    auto const ms     = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    // Building the model on the fitted volatility dates lets variance be taken at each target
    // expiry, since those dates are the expiries.
    auto const model = std::make_shared<model_cheyette const>(*fitted, valuation,
                                                              fitted->parameters()->volatilities_dates(), true, false);
    out << "Cheyette calibration: one factor with skew, swaptions into " << configuration->coterminal().to_string()
        << " at two strikes each\n";
    out << " expiry | strike | market (bp) | model (bp) | diff (bp) | volatility (bp) | skew\n";
    char row[128];
    for (size_t i = 0; i < targets.size(); ++i)
    {
        std::vector<double> model_vols;
        // model_vols receives one volatility per strike of target i, computed from the model's
        // variance at that target's expiry.
        targets[i]->values(model_vols, model, model->variance(targets[i]->expiry()));
        auto const& strikes = targets[i]->swaptions()->strikes();
        for (size_t j = 0; j < strikes.size(); ++j)
        {
            double const m = targets[i]->swaptions()->swap()->implied_volatility(surface, strikes[j]);
            // Strikes print as percentages, so 0.03 shows as 3.00%. Volatilities and their
            // differences print in bp. The volatility and skew columns repeat row i for each of
            // that target's strikes.
            std::snprintf(row, sizeof row, " %6s | %5.2f%% | %11.2f | %10.2f | %9.4f | %15.2f | %5.3f\n",
                          configuration->expiries()[i].to_string().c_str(), 100.0 * strikes[j], 1e4 * m,
                          1e4 * model_vols[j], 1e4 * (m - model_vols[j]), 1e4 * fitted->parameters()->volatilities()(i, 0),
                          fitted->skew_parameter()(i, 0));
            out << row;
        }
    }
    // The file name is fixed, so each run overwrites the previous output.
    auto const path = (std::filesystem::temp_directory_path() / "cheyette_fitted.json").string();
    parameter_cheyette::write_to_json(path, fitted);
    std::snprintf(row, sizeof row, "mean reversion (decay) %.5f; fitted in %.0f ms; parameters written to %s\n",
                  fitted->parameters()->decays()(0, 0), ms, path.c_str());
    out << row;
}
