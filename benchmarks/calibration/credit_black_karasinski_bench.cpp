#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/tenor.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};

std::vector<datetime> yearly(int from, int to)
{
    std::vector<datetime> out;
    for (int y = from; y <= to; ++y)
        out.emplace_back(valuation.value() + 365.0 * y);
    return out;
}

// The largest |model - curve| in survival probability over the level dates, the model's own conditional survival
// (its expansion of the weekly trapezoid) standing for the truth.
double model_misfit(parameter_black_karasinski const& parameter, survival_curve const& curve)
{
    auto const&                  dates = parameter.levels_parameter_dates();
    model_black_karasinski const model(parameter, valuation, dates, true);
    matrix<double>               states(2, 1);
    vector<double>               log_survival(1);
    double                       worst = 0.0;
    for (size_t i = 1; i < dates.size(); ++i)
    {
        model.conditional_price(states, valuation, dates[i], log_survival);
        worst = std::max(worst, std::abs(std::exp(log_survival[0]) - curve.survival_probability(valuation, dates[i])));
    }
    return worst;
}

// Twenty yearly levels bootstrapped to a rising hazard curve on weekly PDE steps: backward (argument 0) or forward
// (1), the node count, and the speed and volatility in hundredths. The counter misfit is what the levels reach
// under the model itself.
void calibrate_twenty_levels(benchmark::State& state)
{
    bool const   forward    = state.range(0) != 0;
    size_t const nodes      = static_cast<size_t>(state.range(1));
    double const speed      = 0.01 * static_cast<double>(state.range(2));
    double const volatility = 0.01 * static_cast<double>(state.range(3));
    auto const   act365     = std::make_shared<day_count_convention const>();
    std::vector<double> hazards;
    for (int y = 1; y <= 20; ++y)
        hazards.push_back(0.01 + 0.001 * y);
    auto const curve = std::make_shared<piecewise_flat_hazard_curve const>(valuation, yearly(1, 20), hazards, act365);
    auto const settings = std::make_shared<calibration_black_karasinski_settings const>(
        tenor("1Y"), 0.0, !forward, false, nodes, 5.0, -10.0, 2.0, 1e-10, false, 7.0, 1, 1.0, true);
    calibration_credit_black_karasinski const calibration(valuation, curve, settings, nullptr, matrix<double>{});
    auto hjm = std::make_shared<parameter_markovian_hjm>(matrix<double>{{speed}}, matrix<double>{{volatility}},
                                                         matrix<double>{{1.0}}, std::vector{valuation},
                                                         std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
    auto const fresh = [&] { return parameter_black_karasinski(hjm, std::vector<double>(21, -4.0), yearly(0, 20), 7, 16); };
    for (auto _ : state)
    {
        auto parameter = fresh();
        calibration.calibrate_level(parameter);
        benchmark::DoNotOptimize(parameter.levels_parameter().data());
    }
    auto parameter = fresh();
    calibration.calibrate_level(parameter);
    state.counters["misfit"] = model_misfit(parameter, *curve);
}
BENCHMARK(calibrate_twenty_levels)
    ->ArgNames({"forward", "nodes", "speed", "vol"})
    ->ArgsProduct({{0, 1}, {51, 101}, {10, 100, 200}, {60, 150}})
    ->Unit(benchmark::kMillisecond);
}  // namespace
