/*
 * Benchmarks one Cheyette calibration to ten yearly expiries. The benchmark prices the targets
 * under a known one-factor model with constant skew to build a quote table, then times a fit that
 * starts from shifted decay and volatility. After the timed loop it reports the fit's cost as a
 * multiple of one pricing pass over the HJM co-terminal targets, both measured in thread CPU time.
 * The valuation date, day count and flat 2.5% curve are shared by the quote pricing and the fit,
 * so the quotes and the fit discount on the same curve.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/ir_volatility_table.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette.h"
#include "Zivuzevad/calibration/settings/calibration_cheyette_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "hjm_coterminal_targets.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);

// Builds a single factor with one decay dated at valuation and one volatility row per entry of
// dates, so passing the ten expiry dates gives a 10 by 1 volatility matrix; the correlation is the
// 1 by 1 matrix of 1.
std::shared_ptr<parameter_markovian_hjm> one_factor(double decay, double volatility, std::vector<datetime> const& dates)
{
    return std::make_shared<parameter_markovian_hjm>(matrix<double>(1, 1, decay),
                                                     matrix<double>(dates.size(), 1, volatility),
                                                     matrix<double>(1, 1, 1.0), std::vector{valuation}, dates, act365,
                                                     MEAN_REVERSION_SPEED);
}

// Swaptions from 1Y, ..., 10Y into 11Y at 2% and 3% (forwards near 2.5%), quoted at the volatilities of a model of
// decay 0.03, volatility 0.01 and skew 1.5 on the expiries; the fit starts from decay 0.05 and volatility 0.008 and
// takes 10 solver iterations (21 unknowns, differenced Jacobian). Single-threaded: one core.
void cheyette_calibration_ten_expiries(benchmark::State& state)
{
    std::vector<tenor>    expiries;
    std::vector<datetime> dates;
    // Expiries 1Y to 10Y; their dates double as the volatility and skew dates, so each expiry owns
    // its own volatility and skew entry.
    for (int y = 1; y <= 10; ++y)
    {
        expiries.emplace_back(std::to_string(y) + "Y");
        dates.push_back(datetime_helper::add_tenor(valuation, expiries.back(), 1));
    }
    // The arguments are a 1Y tenor, the expiries, 11Y, no CMS tenors, and one row of two strikes
    // per expiry (ten rows, 2% and 3%), followed by three flags.
    auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), std::move(expiries), tenor("11Y"), std::vector<tenor>{},
        std::vector<std::vector<double>>(10, {0.02, 0.03}), false, true, false);
    calibration_ir_cheyette const calibration(valuation, curve, configuration, act365);

    // Ten skew entries of 1.5, one per expiry date, next to the level -5.
    auto const truth = std::make_shared<parameter_cheyette const>(one_factor(0.03, 0.01, dates),
                                                                  matrix<double>(10, 1, 1.5), dates, -5.0);
    auto const model = std::make_shared<model_cheyette const>(*truth, valuation, truth->parameters()->volatilities_dates(),
                                                              true, false);
    std::vector<ir_volatility_table::quote> quotes;
    // Each target is valued under the true model at its expiry's variance, giving one volatility
    // per strike; each volatility becomes a quote keyed by expiry, end and strike.
    for (auto const& target : calibration.swaptions())
    {
        std::vector<double> vols;
        target->values(vols, model, model->variance(target->expiry()));
        auto const& s = *target->swaptions();
        for (size_t j = 0; j < vols.size(); ++j)
            quotes.push_back({s.swap()->expiry(), s.swap()->end(), s.strikes()[j], vols[j]});
    }
    auto const surface  = std::make_shared<ir_volatility_table const>(valuation, quotes);
    auto const settings = std::make_shared<calibration_cheyette_settings const>(
        std::vector<double>{0.001, 0.05}, std::vector<double>{-0.05, 0.3}, std::vector<double>{0.01, 4.0},
        MEAN_REVERSION_SPEED, false, 10, 1e-14);
    // The start is shared by every iteration and only read by calibrate, so each timed fit begins
    // from the same point.
    std::shared_ptr<parameter_markovian_hjm const> const start = one_factor(0.05, 0.008, dates);
    auto const fit = [&] {
        auto const fitted = calibration.calibrate(surface, settings, start);
        // Reading the fitted skew keeps the whole fit from being optimised away.
        benchmark::DoNotOptimize(fitted->skew_parameter().data());
    };
    for (auto _ : state)
        fit();
    // Beside the time, its ratio to pricing the 45 targets of a one-factor HJM co-terminal calibration once, both
    // timed here in turn.
    bench::hjm_coterminal_targets hjm(1, valuation, curve, act365);
    // The fit gets a 0.5 s CPU budget against the default 0.05 s for the HJM pass, so several fits
    // are averaged even though each one takes much longer.
    state.counters["x_45_hjm_targets"] =
        bench::seconds_per_call(fit, 0.5) / bench::seconds_per_call([&] { benchmark::DoNotOptimize(hjm.price_all()); });
}
BENCHMARK(cheyette_calibration_ten_expiries)->Unit(benchmark::kMillisecond);
}  // namespace
