/*
 * Times pieces of the HJM spread-option calibration on one shared market: a flat 3% curve at a
 * fixed valuation date, and a bench_case per factor count. Each bench_case builds the parameter,
 * then the option, then a calibration-mode model over the option's dates. The pricing, annuity and
 * Monte Carlo benchmarks build their case outside the timed loop, so only the call itself is
 * measured. The driver benchmark times a whole call that starts from just the parameter and the
 * curve. Factor counts 1 and 3 are the arguments throughout.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/datetime_helper.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option.h"
#include "examples/spread_option_monte_carlo.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

// Valuation as a serial day number, shared by the curve, the parameter's dates and every date
// shifted with after.
datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
auto const     curve  = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365);

// Shifts d by tenor t through datetime_helper; calls nest, so after(after(valuation, "10Y"), "2Y")
// is two tenors past valuation.
datetime after(datetime const& d, char const* t) { return datetime_helper::add_tenor(d, tenor(t), 1); }

// Constant speeds and volatilities per factor, correlation -0.3 between factors, on the spread's dates.
struct bench_case
{
    std::shared_ptr<parameter_markovian_hjm const> parameter;
    calibration_ir_hjm_spread_option              option;
    std::unique_ptr<model_markovian_hjm>           model;

    // Members initialise in declaration order: parameter, then option, then model. The model's
    // constructor reads *parameter and the option's dates, so that order must not change.
    explicit bench_case(size_t F)
        : parameter(make_parameter(F)),
          option(curve, after(valuation, "10Y"), after(after(valuation, "10Y"), "10Y"),
                 after(after(valuation, "10Y"), "2Y"), tenor("3M"), act365, 1.0, 1.0, true),
          model(std::make_unique<model_markovian_hjm>(*parameter, valuation, std::vector<datetime>{}, true,
                                                      option.calibration_spread_option()->all_dates()))
    {
    }
    static std::shared_ptr<parameter_markovian_hjm const> make_parameter(size_t F)
    {
        // correlation starts at -0.3 everywhere and the loop sets its diagonal to 1. For F = 3 the
        // speeds are 0.03, 0.43 and 0.83, and the volatilities are 0.009, 0.007 and 0.005. From k
        // = 5 a volatility would reach 0.009 - 0.010 < 0, so F stays small.
        matrix<double> decays(1, F), vols(1, F), correlation(F, F, -0.3);
        for (size_t k = 0; k < F; ++k)
        {
            decays(0, k)      = 0.03 + 0.4 * static_cast<double>(k);
            vols(0, k)        = 0.009 - 0.002 * static_cast<double>(k);
            correlation(k, k) = 1.0;
        }
        return std::make_shared<parameter_markovian_hjm const>(decays, vols, correlation, std::vector{valuation},
                                                               std::vector{valuation}, act365, MEAN_REVERSION_SPEED);
    }
    // Loadings at the spread's expiry, with one row per date of the spread and one column per
    // factor; the annuity and Monte Carlo benchmarks read them.
    matrix<double> decomposition() const
    {
        auto const&    spread = *option.calibration_spread_option();
        matrix<double> D(spread.all_dates().size(), model->number_of_factors());
        model->decompose(D, spread.expiry(), spread.all_dates(), true);
        return D;
    }
};

// One at-the-money 10Y x (10Y - 2Y) spread-option price on 3M periods, warm-started from its last boundary.
void spread_option_price(benchmark::State& state)
{
    size_t const     F = static_cast<size_t>(state.range(0));
    bench_case const c(F);
    vector<double>   x(F, 0.0), g(F, 0.0);
    // The strike is the spread at the zero state, so the option is at the money. initial_root runs
    // once on x before timing, so each timed value call starts from that state.
    double const     K = c.option.spread(*c.model, x);
    c.option.initial_root(x, K, *c.model);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.option.value(K, *c.model, x, g, true, 20, 1e-13));
}
BENCHMARK(spread_option_price)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The annuity expansion of the long swap alone: its O(F^3) annuity evaluations.
void annuity_approximation(benchmark::State& state)
{
    size_t const     F = static_cast<size_t>(state.range(0));
    bench_case const c(F);
    auto const       D = c.decomposition();
    vector<double>   z(F), g(F);
    matrix<double>   H(F, F);
    tensor<double>   T({F, F, F});
    // z is the negated first row of D. T, H and g hold F^3, F^2 and F entries, the cubic size
    // behind the expansion's cost.
    for (size_t k = 0; k < F; ++k)
        z[k] = -D(0, k);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            c.option.annuity_approximation(T, H, g, z, D, c.option.calibration_spread_option()->long_swap()));
}
BENCHMARK(annuity_approximation)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The whole driver: targets, model, expected spread, root and price, inversion.
void cms_spread_driver(benchmark::State& state)
{
    // Only the parameter is built outside the loop; each timed call rebuilds everything else from
    // it, the curve and the 10Y expiry.
    auto const     parameter = bench_case::make_parameter(static_cast<size_t>(state.range(0)));
    datetime const expiry    = after(valuation, "10Y");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            calibration_ir_hjm::cms_spread_pricing_experimental(valuation, expiry, parameter, curve, true));
}
BENCHMARK(cms_spread_driver)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Monte Carlo of the same at-the-money price to the analytic pricer's accuracy (about 0.02bp of normal
// volatility): the draws it takes and their time; the counter gives the standard error reached, in bp of price.
void monte_carlo_same_price(benchmark::State& state)
{
    size_t const     F = static_cast<size_t>(state.range(0)), pairs = static_cast<size_t>(state.range(1));
    bench_case const c(F);
    auto const&      spread = *c.option.calibration_spread_option();
    auto const       D      = c.decomposition();
    vector<double>   x0(F, 0.0);
    // Same zero-state strike as spread_option_price, so both benchmarks price the same
    // at-the-money option.
    double const     K = c.option.spread(*c.model, x0);
    double           error = 0.0;
    for (auto _ : state)
        error = demo::spread_call_monte_carlo(spread, D, K, pairs, 1).standard_error;
    // Only the last iteration's standard error is kept, scaled by 1e4 into basis points: 2e-6
    // becomes 0.02.
    state.counters["standard_error_bp"] = 1e4 * error;
}
BENCHMARK(monte_carlo_same_price)->Args({1, 1000000})->Args({3, 1000000})->Unit(benchmark::kMillisecond);
}  // namespace
