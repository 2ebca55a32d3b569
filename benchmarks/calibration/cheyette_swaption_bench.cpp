#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette_swaption.h"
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
    auto const                             volatility = [&] {
        target.values(out, s.model, variance);
        benchmark::DoNotOptimize(out.data());
    };
    for (auto _ : state)
        volatility();
    // Beside the time, its ratio to pricing the 45 targets of a one-factor HJM co-terminal calibration, both timed
    // here in turn so that the machine's load weighs on both alike.
    bench::hjm_coterminal_targets hjm(1, valuation, curve, act365);
    state.counters["x_45_hjm_targets"] =
        bench::seconds_per_call(volatility) / bench::seconds_per_call([&] { benchmark::DoNotOptimize(hjm.price_all()); });
}
BENCHMARK(cheyette_swaption_volatility)->Args({2, 3})->Args({5, 5})->Unit(benchmark::kMicrosecond);

// The law of the state ratio alone, the part of the above that does not depend on the swaption, at total variance
// range(0) / 1000 (skew times volatility squared times expiry: the 2Y expiry above has 0.0008; 0.5 and 2 are a skew
// of 20 on a volatility of 1% at 12Y and 50Y). Beside its cost, the relative errors of the mixture's second and third
// moments of Z = 1/r against their closed forms (its mean is exact by construction).
void cheyette_state_ratio_law(benchmark::State& state)
{
    cheyette_setup const s;
    size_t const         n = 2 * s.model->root_size() - 1;
    vector<double>       w(n), z(n);
    double const         V = static_cast<double>(state.range(0)) / 1000.0;
    for (auto _ : state)
    {
        s.model->density(w, z, V);
        benchmark::DoNotOptimize(w.data());
    }
    double m2 = 0.0, m3 = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        m2 += w[i] / (z[i] * z[i]);
        m3 += w[i] / (z[i] * z[i] * z[i]);
    }
    double const e1 = std::expm1(V), e3 = std::expm1(3.0 * V);
    state.counters["E[Z^2]_rel_err"] = std::abs(m2 / (e3 / 3.0 - e1) - 1.0);
    state.counters["E[Z^3]_rel_err"] = std::abs(m3 / (std::expm1(6.0 * V) / 15.0 - e3 / 3.0 + 0.6 * e1) - 1.0);
}
BENCHMARK(cheyette_state_ratio_law)->Arg(1)->Arg(10)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
}  // namespace
