/*
 * Benchmarks the HJM interest-rate calibration with one or two factors. The targets are either a
 * five-instrument co-terminal strip or caplets plus co-terminals plus CMS, the Jacobian is
 * analytic or differenced, and the fit runs sequentially or on four threads. The quotes are each
 * target's implied volatility under a constant-parameter model, so an exact fit exists. fit_setup
 * builds the configuration, the calibration and the surface in that order, and switches the SMP
 * backend for its own lifetime. calibrate times one kind of fit, while calibrate_speed_up times
 * both kinds in every iteration and compares their ratio with a third of the unknown count.
 */
#include <benchmark/benchmark.h>

#include <chrono>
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

// An empty list gives an empty vector; this is how the strip setup asks for no CMS tenors.
std::vector<tenor> tenors(std::vector<char const*> const& texts)
{
    std::vector<tenor> out;
    for (char const* t : texts)
        out.emplace_back(t);
    return out;
}

// Unit diagonal with -0.6 elsewhere: for F = 2 this is [[1, -0.6], [-0.6, 1]], and for F = 1 it is
// [1]. The same matrix serves as the truth's correlation and as the correlation handed to
// calibrate.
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
        // Factor 0 is slow (speed 0.03, volatility 0.009); every further factor gets speed 0.5 and
        // volatility 0.006.
        decays(0, k) = k == 0 ? 0.03 : 0.5;
        vols(0, k)   = k == 0 ? 0.009 : 0.006;
    }
    parameter_markovian_hjm const truth(decays, vols, correlation(F), late, late, act365, MEAN_REVERSION_SPEED);
    model_markovian_hjm const     model(truth, valuation, {}, true, {});
    // Quotes are keyed by the serial values of expiry and end. The surface's lambda ignores the
    // strike, and .at throws for any pair that is not one of the calibration's own targets.
    std::map<std::pair<double, double>, double> quotes;
    for (auto const& t : calibration.swaptions())
    {
        vector<double> x(F);
        // initial_root seeds the boundary x before implied_volatility refines it, with 20 and
        // 1e-10 as in the HJM yardstick.
        t->initial_root(x, t->swap_rate(), model);
        quotes[{t->swaption()->expiry().value(), t->swaption()->end().value()}] =
            t->implied_volatility(t->swap_rate(), model, x, 20, 1e-10);
    }
    return std::make_shared<ir_volatility_function const>(
        valuation, [quotes](datetime const& e, datetime const& end, double) { return quotes.at({e.value(), end.value()}); });
}

// A fit of range(0) factors: range(1) 0 for the 5-instrument co-terminal strip, 1 for caplets + co-terminals + CMS
// 1Y, 2Y, 5Y on expiries 1, 2, 3, 5, 7Y; range(2) threads (0 sequential), restored afterwards.
struct fit_setup
{
    size_t                                        F;
    bool                                          full;
    std::shared_ptr<calibration_ir_targets_configuration const> configuration;
    calibration_ir_hjm                            calibration;
    std::shared_ptr<ir_volatility_surface const>  surface;
    smp_backend                                   backend;

    // Members initialise in declaration order, which this list relies on. configuration must exist
    // before calibration, and calibration before surface_of reads its swaptions. backend captures
    // the current backend before the body replaces it.
    explicit fit_setup(benchmark::State const& state)
        : F(static_cast<size_t>(state.range(0))), full(state.range(1) != 0),
          configuration(std::make_shared<calibration_ir_targets_configuration const>(
              tenor("1Y"), tenors({"1Y", "2Y", "3Y", "5Y", "7Y"}), tenor("10Y"),
              full ? tenors({"1Y", "2Y", "5Y"}) : tenors({}), std::vector<std::vector<double>>{}, full, true, full)),
          calibration(valuation, curve, configuration, act365), surface(surface_of(calibration, F)),
          backend(smp_tools_api::GetInstance().GetBackend())
    {
        auto&     api     = smp_tools_api::GetInstance();
        int const threads = static_cast<int>(state.range(2));
        // Zero threads selects the sequential backend; any other count selects TBB with that many
        // threads.
        api.SetBackend(threads == 0 ? smp_backend::sequential : smp_backend::tbb);
        api.SetNumberOfThreads(threads);
    }
    ~fit_setup()
    {
        // Restores the backend saved at construction and sets the thread count to 0, not to the
        // count in force before.
        smp_tools_api::GetInstance().SetBackend(backend);
        smp_tools_api::GetInstance().SetNumberOfThreads(0);
    }

    // The analytic Jacobian or the solver's differences.
    std::shared_ptr<parameter_markovian_hjm const> fit(bool analytic) const
    {
        // Bounds {0.001, 0.03} and {0.0, 1.0}, at most 100 iterations, the analytic flag, and a
        // flag that is set only with several factors.
        auto const settings = std::make_shared<calibration_hjm_settings const>(
            F, std::vector<double>{0.001, 0.03}, std::vector<double>{0.0, 1.0}, MEAN_REVERSION_SPEED, false, 100,
            analytic, F > 1, 1e-10, 100.0, true, true);
        return calibration.calibrate(surface, correlation(F), settings, {}, nullptr);
    }

    // Decays, volatilities and, with several factors, the correlation's strictly lower Cholesky entries.
    static double unknowns(parameter_markovian_hjm const& p)
    {
        size_t const n = p.number_of_factors();
        // Example with one date: F = 1 gives 1 + 1 + 0 = 2 unknowns, and F = 2 gives 2 + 2 + 1 =
        // 5. The counts are taken from the fitted parameter, so its own date layout decides the
        // sizes.
        return static_cast<double>(p.decays().size() + p.volatilities().size() + n * (n - 1) / 2);
    }
};

// range(3): 1 for the analytic Jacobian, 0 for the solver's differences.
void calibrate(benchmark::State& state)
{
    fit_setup const s(state);
    bool const      analytic = state.range(3) != 0;
    std::shared_ptr<parameter_markovian_hjm const> fitted;
    for (auto _ : state)
        benchmark::DoNotOptimize(fitted = s.fit(analytic));
    state.counters["targets"]  = static_cast<double>(s.calibration.swaptions().size());
    state.counters["unknowns"] = fit_setup::unknowns(*fitted);
}
// Arguments are factors, full target set, threads, analytic Jacobian.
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

// Both fits in turn within every iteration, so that they meet the same machine load: "speed_up" is the
// differenced fit's time over the analytic one's, to set beside u/3 (the aim: at least that).
void calibrate_speed_up(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    fit_setup const s(state);
    clock::duration differenced{}, analytic{};
    std::shared_ptr<parameter_markovian_hjm const> fitted;
    size_t differenced_iterations = 0, analytic_iterations = 0;
    for (auto _ : state)
    {
        // The differenced fit runs first; its iteration count is read before the analytic fit
        // replaces last_fit. middle separates the two timings.
        auto const start = clock::now();
        benchmark::DoNotOptimize(fitted = s.fit(false));
        auto const middle = clock::now();
        differenced_iterations = s.calibration.last_fit().iterations;
        benchmark::DoNotOptimize(fitted = s.fit(true));
        analytic += clock::now() - middle;
        differenced += middle - start;
        analytic_iterations = s.calibration.last_fit().iterations;
    }
    // The speed-up is per fit: fits that took different paths would weigh their iteration counts in.
    state.counters["analytic_iterations"]    = static_cast<double>(analytic_iterations);
    state.counters["differenced_iterations"] = static_cast<double>(differenced_iterations);
    // Per-fit milliseconds are the accumulated totals divided by the iteration count.
    double const runs              = static_cast<double>(state.iterations());
    // fitted holds the analytic fit here, since it ran last in each iteration.
    double const u                 = fit_setup::unknowns(*fitted);
    state.counters["unknowns"]     = u;
    state.counters["u_over_3"]     = u / 3.0;
    state.counters["differenced_ms"] = std::chrono::duration<double, std::milli>(differenced).count() / runs;
    state.counters["analytic_ms"]  = std::chrono::duration<double, std::milli>(analytic).count() / runs;
    // Both totals cover the same number of iterations, so the ratio of totals equals the ratio of
    // per-fit means.
    state.counters["speed_up"]     = std::chrono::duration<double>(differenced).count() /
                                     std::chrono::duration<double>(analytic).count();
}
// Arguments are factors, full target set, threads; both Jacobians run in every iteration, so no
// fourth argument is needed.
BENCHMARK(calibrate_speed_up)->Args({1, 1, 0})->Args({1, 1, 4})->Args({2, 1, 0})->Unit(benchmark::kMillisecond);
}  // namespace
