#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/tenor.h"
#include "Zivuzevad/calibration/credit/black_karasinski/calibration_credit_black_karasinski.h"
#include "Zivuzevad/calibration/settings/calibration_black_karasinski_settings.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

// Twenty yearly levels bootstrapped to a rising hazard curve: weekly PDE steps on 101 nodes, backward mode.
void calibrate_twenty_levels(benchmark::State& state)
{
    datetime const        valuation{45658.0};
    auto const            act365 = std::make_shared<day_count_convention const>();
    std::vector<datetime> level_dates, curve_dates;
    std::vector<double>   hazards;
    for (int y = 0; y <= 20; ++y)
        level_dates.emplace_back(valuation.value() + 365.0 * y);
    for (int y = 1; y <= 20; ++y)
    {
        curve_dates.emplace_back(valuation.value() + 365.0 * y);
        hazards.push_back(0.01 + 0.001 * y);
    }
    auto const curve = std::make_shared<piecewise_flat_hazard_curve const>(valuation, curve_dates, hazards, act365);
    auto const settings = std::make_shared<calibration_black_karasinski_settings const>(
        tenor("1Y"), 0.0, true, false, 101, 5.0, -10.0, 2.0, 1e-10, false, 7.0, 1, 1.0, true);
    calibration_credit_black_karasinski const calibration(valuation, curve, settings, nullptr, matrix<double>{});
    auto hjm = std::make_shared<parameter_markovian_hjm>(matrix<double>{{0.1}}, matrix<double>{{0.6}},
                                                         matrix<double>{{1.0}}, std::vector{valuation},
                                                         std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
    for (auto _ : state)
    {
        parameter_black_karasinski parameter(hjm, std::vector<double>(21, -4.0), level_dates, 7, 16);
        calibration.calibrate_level(parameter);
        benchmark::DoNotOptimize(parameter.levels_parameter().data());
    }
}
BENCHMARK(calibrate_twenty_levels)->Unit(benchmark::kMillisecond);
}  // namespace
