#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);

// Constant speeds and volatilities per factor, correlation -0.3 between factors.
struct bench_model
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::unique_ptr<model_markovian_hjm>     model;
    explicit bench_model(size_t F)
    {
        matrix<double> decays(1, F), vols(1, F), correlation(F, F, -0.3);
        for (size_t k = 0; k < F; ++k)
        {
            decays(0, k)      = 0.03 + 0.4 * static_cast<double>(k);
            vols(0, k)        = 0.009 - 0.002 * static_cast<double>(k);
            correlation(k, k) = 1.0;
        }
        parameter = std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, std::vector{valuation},
                                                              std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
        model     = std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      std::vector<datetime>{});
    }
};

// One 5Y x 5Y annual at-the-money swaption in a model of range(0) factors, its boundary found once.
struct swaption_5y5y_setup
{
    size_t                      F;
    bench_model                 m;
    datetime                    start = datetime_helper::add_tenor(valuation, tenor("5Y"), 1);
    calibration_ir_hjm_swaption target{curve, start, datetime_helper::add_tenor(start, tenor("5Y"), 1), tenor("1Y"),
                                       act365};
    double                      K = target.swap_rate();
    vector<double>              x, g;
    explicit swaption_5y5y_setup(benchmark::State const& state)
        : F(static_cast<size_t>(state.range(0))), m(F), x(F), g(F)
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
// set beside the price above.
void swaption_5y5y_gradient(benchmark::State& state)
{
    swaption_5y5y_setup s(state);
    auto&               parameter = *s.m.parameter;
    auto&               model     = *s.m.model;
    parameter.set_state_parameters_offset(0);
    parameter.set_offset_assigned(true);
    model.set_state_parameters_offset(parameter.state_parameters_size());
    model.set_offset_assigned(true);
    std::vector<double> adjoints(parameter.state_parameters_size() + model.state_parameters_size());
    for (auto _ : state)
    {
        std::fill(adjoints.begin(), adjoints.end(), 0.0);
        s.target.value_aad(1.0, s.K, model, s.x, adjoints.data());
        model.fill_aad(adjoints.data());
        benchmark::DoNotOptimize(adjoints.data());
    }
}
BENCHMARK(swaption_5y5y_gradient)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Every target of a 10Y co-terminal configuration (caplets, co-terminals, CMS tenors 1Y, 2Y, 5Y), priced in turn.
void coterminal_targets(benchmark::State& state)
{
    size_t const      F = static_cast<size_t>(state.range(0));
    bench_model const m(F);
    std::vector<tenor> expiries;
    for (char const* e : {"1Y", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y"})
        expiries.emplace_back(e);
    auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), std::move(expiries), tenor("10Y"), std::vector<tenor>{tenor("1Y"), tenor("2Y"), tenor("5Y")},
        std::vector<std::vector<double>>{}, true, true, true);
    calibration_ir_hjm const calibration(valuation, curve, configuration, act365);
    auto const&              targets = calibration.swaptions();
    matrix<double>           roots(targets.size(), F, 0.0);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        auto row = roots.row(i);
        targets[i]->initial_root(row, targets[i]->swap_rate(), *m.model);
    }
    for (auto _ : state)
        for (size_t i = 0; i < targets.size(); ++i)
        {
            auto row = roots.row(i);
            benchmark::DoNotOptimize(targets[i]->implied_volatility(targets[i]->swap_rate(), *m.model, row, 20, 1e-10));
        }
    state.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(coterminal_targets)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
}  // namespace
