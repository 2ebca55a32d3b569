/*
 * Prices a co-terminal swaption strip in a one-factor HJM model loaded from JSON and prints each
 * target's market normal volatility beside the model's, then refits the strip three ways. The
 * market file supplies the valuation date, a flat rate and one at-the-money normal volatility per
 * expiry, keyed by the expiry tenor's text. Those quotes go into a volatility table at each
 * target's own swap rate; the same table is used for pricing and for every fit. fit routes the
 * logger's result lines into the same stream while calibrate runs, restores the previous sink,
 * writes the fitted parameters to a JSON file in the system's temporary directory and prints them
 * through print_rows.
 */
#include "calibration_demo.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Market/flat_discount_curve.h"
#include "Core/logger.h"
#include "Market/ir_volatility_table.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

using namespace quvira;

namespace
{
// One line per row: the date the row governs up to, then its entries times `scale`.
void print_rows(std::ostream& out, char const* what, std::vector<datetime> const& dates, matrix<double> const& rows,
                double scale)
{
    // Row r is labelled with dates[r], so dates needs at least as many entries as rows has rows.
    for (size_t r = 0; r < rows.rows(); ++r)
    {
        out << "  " << what << " up to " << dates[r].to_string() << ":";
        for (size_t k = 0; k < rows.columns(); ++k)
        {
            char entry[32];
            // With scale 1e4 a volatility of 0.0086 prints as 86. Decays are printed with scale 1.
            std::snprintf(entry, sizeof entry, " %.4g", scale * rows(r, k));
            out << entry;
        }
        out << "\n";
    }
}

// Fits `factors` factors to the strip with the debug table on (the logger's lines go to `out` meanwhile), prints
// the fitted parameters and writes them next to the system's temporary files.
void fit(calibration_ir_hjm const& calibration, std::shared_ptr<ir_volatility_surface const> const& surface,
         size_t factors, bool analytic, std::ostream& out)
{
    // Every off-diagonal entry is -0.5 and the diagonal is 1. With one factor this is just [[1]];
    // with two factors it is [[1, -0.5], [-0.5, 1]].
    matrix<double> correlation(factors, factors, -0.5);
    for (size_t k = 0; k < factors; ++k)
        correlation(k, k) = 1.0;
    // Volatilities are bounded to [0.0005, 0.03] and mean reversions to [0.001, 1.0]. Only the
    // analytic flag varies between the three calls.
    auto const settings = std::make_shared<calibration_hjm_settings const>(
        factors, std::vector<double>{0.0005, 0.03}, std::vector<double>{0.001, 1.0}, MEAN_REVERSION_SPEED, true, 60,
        analytic, false, 1e-10, 10.0, true, true);
    // The previous sink is kept so that it can be restored after calibrating. Only lines
    // containing "Calibration results" or " | " reach out. The lambda captures out by reference,
    // so out must outlive the time this sink is installed.
    auto const previous = logger::set_sink([&out](std::string const& line) {
        if (line.find("Calibration results") != std::string::npos || line.find(" | ") != std::string::npos)
            out << line << "\n";
    });
    // The clock brackets calibrate alone, not the file writing or the printing.
    auto const start  = std::chrono::steady_clock::now();
    auto const fitted = calibration.calibrate(surface, correlation, settings, {}, nullptr);
    auto const ms     = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    logger::set_sink(previous);
    // The factor count and the suffix keep the three fits apart. For example, one factor with a
    // differenced Jacobian writes hjm_fitted_1f.json, and two factors with the analytic Jacobian
    // write hjm_fitted_2f_aad.json.
    auto const file =
        (std::filesystem::temp_directory_path() / ("hjm_fitted_" + std::to_string(factors) + (analytic ? "f_aad" : "f") + ".json")).string();
    parameter_markovian_hjm::write_to_json(file, fitted);
    char line[160];
    std::snprintf(line, sizeof line, "%zu-factor fit (%s) in %.1f ms; parameters written to %s\n", factors,
                  analytic ? "analytic Jacobian" : "differenced Jacobian", ms, file.c_str());
    out << line;
    print_rows(out, "mean reversion", fitted->decays_dates(), fitted->decays(), 1.0);
    print_rows(out, "volatility (bp)", fitted->volatilities_dates(), fitted->volatilities(), 1e4);
}
}  // namespace

void run_calibration_demo(std::string const& data, std::ostream& out)
{
    auto const parameter     = parameter_markovian_hjm::read_from_json(data + "/hjm_one_factor.json");
    auto const configuration = calibration_ir_targets_configuration::read_from_json(data + "/coterminal_targets.json");
    std::ifstream        file(data + "/coterminal_market.json");
    nlohmann::json const market = nlohmann::json::parse(file);

    datetime const valuation(market.at("valuation_date").get<double>());
    // The day count comes from the loaded parameter, so the curve, the calibration and the model
    // all measure time the same way.
    auto const     day_count = parameter->day_convention();
    auto const     curve = std::make_shared<flat_discount_curve const>(valuation, market.at("flat_rate").get<double>(),
                                                                   day_count);
    // The calibration builds its swaption targets from the configuration. Target i corresponds to
    // the configuration's expiry i, which the lookup below relies on.
    calibration_ir_hjm const calibration(valuation, curve, configuration, day_count);
    auto const&              targets = calibration.swaptions();

    // The market quotes one at-the-money volatility per expiry, in the configuration's order.
    auto const&                            quoted = market.at("atm_normal_volatilities_bp");
    std::vector<ir_volatility_table::quote> quotes;
    for (size_t i = 0; i < targets.size(); ++i)
    {
        auto const& swap = *targets[i]->swaption();
        // Each quote is struck at the target swaption's own swap rate. The factor 1e-4 turns basis
        // points into an absolute volatility, so 86 becomes 0.0086.
        quotes.push_back({swap.expiry(), swap.end(), swap.swap_rate(),
                          1e-4 * quoted.at(configuration->expiries()[i].to_string()).get<double>()});
    }
    auto const surface = std::make_shared<ir_volatility_table const>(valuation, quotes);

    // The model comes from the parameter read from JSON, not from any fit, so this table shows how
    // well the starting model fits.
    model_markovian_hjm const model(*parameter, valuation, {}, true, {});
    out << "Co-terminal " << configuration->coterminal().to_string() << " strip, one-factor HJM model from JSON\n";
    out << " expiry | market (bp) | model (bp) | diff (bp)\n";
    auto const start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        auto const&    target = *targets[i];
        double const   K      = target.swap_rate();
        // The root vector has one entry per model factor; initial_root fills it for strike K
        // before implied_volatility uses it.
        vector<double> x(model.number_of_factors());
        target.initial_root(x, K, model);
        // The market side is read back from the table at the same strike K, so both columns refer
        // to the same quote.
        double const market_vol = target.swaption()->implied_volatility(surface, K);
        double const model_vol  = target.implied_volatility(K, model, x, 20, 1e-10);
        char         row[96];
        std::snprintf(row, sizeof row, " %6s | %11.2f | %10.2f | %9.4f\n",
                      configuration->expiries()[i].to_string().c_str(), 1e4 * market_vol, 1e4 * model_vol,
                      1e4 * (market_vol - model_vol));
        out << row;
    }
    // Elapsed time covers the whole pricing loop, including formatting. The cast to int truncates
    // the microseconds.
    auto const elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    out << targets.size() << " targets priced in " << static_cast<int>(elapsed) << " us\n\n";

    out << "Fitting the strip (default start, regularised):\n";
    // All three fits use the same calibration and surface. The two one-factor fits differ only in
    // the Jacobian, and the third adds a second factor.
    fit(calibration, surface, 1, false, out);
    fit(calibration, surface, 1, true, out);
    fit(calibration, surface, 2, true, out);
}
