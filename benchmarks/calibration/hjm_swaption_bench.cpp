#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "../support/gradient_ratio.h"
#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "hjm_coterminal_targets.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);

// One 5Y x 5Y annual at-the-money swaption in a model of range(0) factors, its boundary found once.
struct swaption_5y5y_setup
{
    size_t                      F;
    bench::hjm_bench_model      m;
    datetime                    start = datetime_helper::add_tenor(valuation, tenor("5Y"), 1);
    calibration_ir_hjm_swaption target{curve, start, datetime_helper::add_tenor(start, tenor("5Y"), 1), tenor("1Y"),
                                       act365};
    double                      K = target.swap_rate();
    vector<double>              x, g;
    explicit swaption_5y5y_setup(benchmark::State const& state)
        : F(static_cast<size_t>(state.range(0))), m(F, valuation, act365), x(F), g(F)
    {
        target.initial_root(x, K, *m.model);
        target.value(K, *m.model, x, g, 20, 1e-10);
    }
};

// Its price and its implied volatility, warm-started from its last boundary as in a fit.
void swaption_5y5y(benchmark::State& state, bool volatility)
{
    swaption_5y5y_setup s(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(volatility ? s.target.implied_volatility(s.K, *s.m.model, s.x, 20, 1e-10)
                                            : s.target.value(s.K, *s.m.model, s.x, s.g, 20, 1e-10));
}
BENCHMARK_CAPTURE(swaption_5y5y, price, false)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(swaption_5y5y, implied_volatility, true)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The gradient of the same price in every state parameter (value_aad, then fill_aad to the parameter set), to
// set beside the price above. The counter "ratio" is the price with its gradient over the price alone, both timed
// in turn in the same run (the aim: at most 1.5). range(1): 0 prices, then value_aad decomposes and evaluates the
// swap again; 1 prices into a record that value_aad reads.
void swaption_5y5y_gradient(benchmark::State& state)
{
    swaption_5y5y_setup s(state);
    bool const          recorded  = state.range(1) != 0;
    auto&               parameter = *s.m.parameter;
    auto&               model     = *s.m.model;
    parameter.set_state_parameters_offset(0);
    parameter.set_offset_assigned(true);
    model.set_state_parameters_offset(parameter.state_parameters_size());
    model.set_offset_assigned(true);
    std::vector<double> adjoints(parameter.state_parameters_size() + model.state_parameters_size());
    hjm_swaption_record record;
    auto const          price = [&] { benchmark::DoNotOptimize(s.target.value(s.K, model, s.x, s.g, 20, 1e-10)); };
    quvira::bench::gradient_ratio(state, price, [&] {
        std::fill(adjoints.begin(), adjoints.end(), 0.0);
        if (recorded)
        {
            benchmark::DoNotOptimize(s.target.value(s.K, model, s.x, s.g, 20, 1e-10, record));
            s.target.value_aad(1.0, s.K, model, record, adjoints.data());
        }
        else
        {
            price();
            s.target.value_aad(1.0, s.K, model, s.x, adjoints.data());
        }
        model.fill_aad(adjoints.data());
        benchmark::DoNotOptimize(adjoints.data());
    });
}
BENCHMARK(swaption_5y5y_gradient)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Every target of a 10Y co-terminal configuration (caplets, co-terminals, CMS tenors 1Y, 2Y, 5Y), priced in turn.
void coterminal_targets(benchmark::State& state)
{
    bench::hjm_coterminal_targets targets(static_cast<size_t>(state.range(0)), valuation, curve, act365);
    for (auto _ : state)
        benchmark::DoNotOptimize(targets.price_all());
    state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(coterminal_targets)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
}  // namespace
