#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);

// One factor of decay 0.03 and volatility 0.01 on yearly volatility dates to 10Y, skew 2 from the valuation date,
// long-term level -5, in the calibration's layout.
struct cheyette_setup
{
    std::vector<datetime>                     dates;
    std::shared_ptr<parameter_markovian_hjm>  hjm;
    std::shared_ptr<parameter_cheyette const> parameter;
    std::shared_ptr<model_cheyette const>     model;
    cheyette_setup()
    {
        for (int y = 0; y <= 10; ++y)
            dates.push_back(datetime_helper::add_tenor(valuation, tenor(std::to_string(y) + "Y"), 1));
        hjm       = std::make_shared<parameter_markovian_hjm>(matrix<double>(1, 1, 0.03),
                                                        matrix<double>(dates.size(), 1, 0.01),
                                                        matrix<double>(1, 1, 1.0), std::vector{valuation}, dates,
                                                        act365, MEAN_REVERSION_SPEED);
        parameter = std::make_shared<parameter_cheyette const>(hjm, matrix<double>(1, 1, 2.0),
                                                               std::vector{valuation}, -5.0);
        model     = std::make_shared<model_cheyette const>(*parameter, valuation, dates, true, false);
    }
};

// The model volatility of one at-the-money annual swaption, range(0) years into range(1) years: the law of the
// state ratio, a boundary search and a conditional price at each of its 31 nodes, the mixture, and the
// volatility that reprices it.
void cheyette_swaption_volatility(benchmark::State& state)
{
    cheyette_setup const s;
    datetime const       expiry = s.dates[static_cast<size_t>(state.range(0))];
    datetime const       end    = datetime_helper::add_tenor(expiry, tenor(std::to_string(state.range(1)) + "Y"), 1);
    calibration_ir_cheyette_swaption const probe(true, curve, expiry, end, tenor("1Y"), act365, {}, true);
    calibration_ir_cheyette_swaption const target(true, curve, expiry, end, tenor("1Y"), act365, {probe.swap_rate()},
                                                  true);
    double const                           variance = s.model->variance(expiry);
    std::vector<double>                    out;
    for (auto _ : state)
    {
        target.values(out, s.model, variance);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(cheyette_swaption_volatility)->Args({2, 3})->Args({5, 5})->Unit(benchmark::kMicrosecond);

// The law of the state ratio alone, the part of the above that does not depend on the swaption.
void cheyette_state_ratio_law(benchmark::State& state)
{
    cheyette_setup const s;
    size_t const         n = 2 * s.model->root_size() - 1;
    vector<double>       w(n), z(n);
    double const         variance = s.model->variance(s.dates[static_cast<size_t>(state.range(0))]);
    for (auto _ : state)
    {
        s.model->density(w, z, variance);
        benchmark::DoNotOptimize(w.data());
    }
}
BENCHMARK(cheyette_state_ratio_law)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);
}  // namespace
