#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Core/smp_tools.h"
#include "Market/flat_discount_curve.h"
#include "Market/ir_volatility_function.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/settings/calibration_hjm_settings.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.02, act365);

std::vector<tenor> tenors(std::vector<char const*> const& texts)
{
    std::vector<tenor> out;
    for (char const* t : texts)
        out.emplace_back(t);
    return out;
}

matrix<double> correlation(size_t F)
{
    matrix<double> c(F, F, -0.6);
    for (size_t k = 0; k < F; ++k)
        c(k, k) = 1.0;
    return c;
}

// The targets' volatilities in a constant model (speeds 0.03, 0.5; volatilities 0.009, 0.006) dated beyond them.
std::shared_ptr<ir_volatility_surface const> surface_of(calibration_ir_hjm const& calibration, size_t F)
{
    std::vector<datetime> const late{datetime_helper::add_tenor(valuation, tenor("30Y"), 1)};
    matrix<double>              decays(1, F), vols(1, F);
    for (size_t k = 0; k < F; ++k)
    {
        decays(0, k) = k == 0 ? 0.03 : 0.5;
        vols(0, k)   = k == 0 ? 0.009 : 0.006;
    }
    parameter_markovian_hjm const truth(decays, vols, correlation(F), late, late, act365, MEAN_REVERSION_SPEED);
    model_markovian_hjm const     model(truth, valuation, {}, true, {});
    std::map<std::pair<double, double>, double> quotes;
    for (auto const& t : calibration.swaptions())
    {
        vector<double> x(F);
        t->initial_root(x, t->swap_rate(), model);
        quotes[{t->swaption()->expiry().value(), t->swaption()->end().value()}] =
            t->implied_volatility(t->swap_rate(), model, x, 20, 1e-10);
    }
    return std::make_shared<ir_volatility_function const>(
        valuation, [quotes](datetime const& e, datetime const& end, double) { return quotes.at({e.value(), end.value()}); });
}

// range(0): factors; range(1): 0 for the 5-instrument co-terminal strip, 1 for caplets + co-terminals + CMS
// 1Y, 2Y, 5Y on expiries 1, 2, 3, 5, 7Y; range(2): threads (0 sequential); range(3): 1 for the analytic
// Jacobian, 0 for the solver's differences.
void calibrate(benchmark::State& state)
{
    size_t const F     = static_cast<size_t>(state.range(0));
    bool const   full  = state.range(1) != 0;
    int const    threads = static_cast<int>(state.range(2));
    bool const   analytic = state.range(3) != 0;
    auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), tenors({"1Y", "2Y", "3Y", "5Y", "7Y"}), tenor("10Y"),
        full ? tenors({"1Y", "2Y", "5Y"}) : tenors({}), std::vector<std::vector<double>>{}, full, true, full);
    calibration_ir_hjm const calibration(valuation, curve, configuration, act365);
    auto const               surface  = surface_of(calibration, F);
    auto const               settings = std::make_shared<calibration_hjm_settings const>(
        F, std::vector<double>{0.001, 0.03}, std::vector<double>{0.0, 1.0}, MEAN_REVERSION_SPEED, false, 100, analytic,
        F > 1, 1e-10, 100.0, true, true);
    auto&             api     = smp_tools_api::GetInstance();
    smp_backend const backend = api.GetBackend();
    api.SetBackend(threads == 0 ? smp_backend::sequential : smp_backend::tbb);
    api.SetNumberOfThreads(threads);
    for (auto _ : state)
        benchmark::DoNotOptimize(calibration.calibrate(surface, correlation(F), settings, {}, nullptr));
    api.SetBackend(backend);
    api.SetNumberOfThreads(0);
    state.counters["targets"] = static_cast<double>(calibration.swaptions().size());
}
BENCHMARK(calibrate)
    ->Args({1, 0, 0, 0})
    ->Args({1, 0, 0, 1})
    ->Args({1, 1, 0, 0})
    ->Args({1, 1, 0, 1})
    ->Args({1, 1, 4, 0})
    ->Args({1, 1, 4, 1})
    ->Args({2, 1, 0, 0})
    ->Args({2, 1, 0, 1})
    ->Args({2, 1, 4, 0})
    ->Args({2, 1, 4, 1})
    ->Unit(benchmark::kMillisecond);
}  // namespace
