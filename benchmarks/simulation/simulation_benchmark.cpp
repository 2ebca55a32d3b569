// Path generation through the simulation manager: draws, correlation, model steps and view finalisation,
// counted in path-steps (one path advanced by one date).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Market/piecewise_flat_hazard_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/random_manager.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/credit/diffusion_credit_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "two_currency_simulation.h"

namespace
{
using namespace quvira;

size_t const   paths = 100000;
size_t const   steps = 50;
datetime const valuation(45658.0);
auto const     act365 = std::make_shared<day_count_convention const>();

std::vector<datetime> grid()
{
    std::vector<datetime> out;
    for (size_t k = 0; k <= steps; ++k)
        out.push_back(valuation + 73.0 * double(k));  // five steps a year
    return out;
}

std::shared_ptr<parameter_markovian_hjm const> parameter(size_t factors)
{
    matrix<double> decays(1, factors), volatilities(1, factors), correlation(factors, factors, -0.3);
    for (size_t i = 0; i < factors; ++i)
    {
        decays(0, i)       = 0.1 + 0.4 * double(i);
        volatilities(0, i) = 0.01;
        correlation(i, i)  = 1.0;
    }
    return std::make_shared<parameter_markovian_hjm const>(decays, volatilities, correlation,
                                                           std::vector<datetime>{valuation},
                                                           std::vector<datetime>{valuation}, act365,
                                                           MEAN_REVERSION_SPEED);
}

// One rate diffusion of `factors` factors, plus a one-factor credit diffusion when asked; the correlation
// repeats the parameter's within the rate block.
struct simulation
{
    std::vector<datetime>                         dates = grid();
    std::vector<std::shared_ptr<diffusion const>> diffusions;
    matrix<double>                                correlation;

    simulation(size_t factors, bool credit)
    {
        auto const rates = std::make_shared<flat_discount_curve>(valuation, 0.03, act365);
        diffusions.push_back(std::make_shared<diffusion_ir_markovian_hjm const>(dates, rates, parameter(factors)));
        if (credit)
        {
            auto const hazard = std::make_shared<piecewise_flat_hazard_curve>(
                valuation, std::vector<datetime>{dates.back()}, std::vector<double>{0.02}, act365);
            diffusions.push_back(std::make_shared<diffusion_credit_markovian_hjm const>(dates, hazard, parameter(1)));
        }
        size_t const N = factors + (credit ? 1 : 0);
        correlation    = matrix<double>(N, N, 0.0);
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j)
                correlation(i, j) = i == j ? 1.0 : (i < factors && j < factors ? -0.3 : 0.2);
    }

    std::unique_ptr<simulation_manager> manager(random_type type, size_t batch) const
    {
        auto const config = std::make_shared<random_config const>(type, 42, paths, dates.size(), correlation.rows(),
                                                                   batch, true, false, type, CPU);
        std::vector<std::shared_ptr<change_of_measure const>> measures;
        for (size_t i = 0; i < diffusions.size(); ++i)
            measures.push_back(std::make_shared<change_of_measure const>());
        auto copy = diffusions;
        return std::make_unique<simulation_manager>(std::move(copy), std::move(measures), correlation, config, dates);
    }

    // A whole batch: the manager (up-front draws included), then every step.
    void run(random_type type, size_t batch) const
    {
        auto m = manager(type, batch);
        m->states_initialize();
        for (size_t k = 1; k < dates.size(); ++k)
            m->propagate(k);
        benchmark::DoNotOptimize(m->data(0).get());
    }
};

void path_generation(benchmark::State& state)
{
    simulation const  s(size_t(state.range(1)), state.range(2) != 0);
    random_type const type = static_cast<random_type>(state.range(0));
    for (auto _ : state)
        s.run(type, 0);
    state.SetItemsProcessed(state.iterations() * int64_t(paths * steps));
    state.SetLabel(type == SOBOL ? "Sobol" : "Mersenne twister");
}
// {generator, rate factors, with credit}
BENCHMARK(path_generation)
    ->Args({MERSENNE_TWISTER, 1, 0})
    ->Args({SOBOL, 1, 0})
    ->Args({MERSENNE_TWISTER, 2, 1})
    ->Args({SOBOL, 2, 1})
    ->Unit(benchmark::kMillisecond);

// The draws alone, as path_generation makes them for one factor: what the manager and the model add is the
// difference.
void draws_only(benchmark::State& state)
{
    random_type const    type = static_cast<random_type>(state.range(0));
    matrix<double> const one{{1.0}};
    for (auto _ : state)
    {
        random_manager const manager(
            std::make_shared<random_config const>(type, 42, paths, steps + 1, 1, 0, true, false, type, CPU));
        for (size_t k = 1; k <= steps; ++k)
            benchmark::DoNotOptimize(manager.correlate(k, one).data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(paths * steps));
}
BENCHMARK(draws_only)->Arg(MERSENNE_TWISTER)->Arg(SOBOL)->Unit(benchmark::kMillisecond);

// Both generators on the same one-factor simulation, batch after batch in one loop, so that both rates
// come from the same machine conditions: millions of path-steps per second and the Sobol/Mersenne ratio.
void generators_side_by_side(benchmark::State& state)
{
    simulation const s(1, false);
    double           seconds[2] = {0.0, 0.0};
    random_type const types[2]  = {MERSENNE_TWISTER, SOBOL};
    for (auto _ : state)
        for (size_t g = 0; g < 2; ++g)
        {
            auto const start = std::chrono::steady_clock::now();
            s.run(types[g], 0);
            seconds[g] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    double const path_steps = double(state.iterations()) * double(paths * steps) / 1e6;
    state.counters["MT_M/s"]    = path_steps / seconds[0];
    state.counters["Sobol_M/s"] = path_steps / seconds[1];
    state.counters["Sobol/MT"]  = seconds[0] / seconds[1];
}
BENCHMARK(generators_side_by_side)->Unit(benchmark::kMillisecond);

// Runs work(b) for b = 0 .. threads - 1 on as many threads, once per iteration: items per second of wall
// time, `items` per thread.
void on_threads(benchmark::State& state, size_t threads, int64_t items, std::function<void(size_t)> const& work)
{
    for (auto _ : state)
    {
        std::vector<std::thread> pool;
        for (size_t b = 0; b < threads; ++b)
            pool.emplace_back(work, b);
        for (auto& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(threads) * items);
}

// Thread scaling: one batch per thread, each on its own manager over the shared diffusions, for the
// one-factor rate (both generators) and the demo's two-currency simulation, beside a compute-bound loop
// that touches no memory beyond L1: what the machine gives to more threads, against which the
// simulation's scaling reads.
void batches_on_threads(benchmark::State& state)
{
    simulation const  s(1, false);
    random_type const type = static_cast<random_type>(state.range(0));
    on_threads(state, size_t(state.range(1)), int64_t(paths * steps), [&](size_t b) { s.run(type, b); });
    state.SetLabel(type == SOBOL ? "Sobol" : "Mersenne twister");
}
BENCHMARK(batches_on_threads)
    ->ArgsProduct({{MERSENNE_TWISTER, SOBOL}, {1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void two_currency_on_threads(benchmark::State& state)
{
    two_currency::simulation const s;
    on_threads(state, size_t(state.range(0)), int64_t(two_currency::paths * two_currency::steps),
               [&](size_t b) { s.run(b); });
}
BENCHMARK(two_currency_on_threads)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// 2^25 multiply-adds per thread over 512 independent chains (4 KB).
void control_loop_on_threads(benchmark::State& state)
{
    constexpr size_t chains = 512, rounds = size_t{1} << 16;
    on_threads(state, size_t(state.range(0)), int64_t(chains * rounds), [](size_t b) {
        double x[chains];
        for (size_t i = 0; i < chains; ++i)
            x[i] = 1e-3 * double(i + b);
        for (size_t r = 0; r < rounds; ++r)
            for (size_t i = 0; i < chains; ++i)
                x[i] = x[i] * 0.999999 + 1e-7;
        benchmark::DoNotOptimize(x);
    });
}
BENCHMARK(control_loop_on_threads)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The views' per-path log discount factor from the current date to 10 years on.
void view_log_df(benchmark::State& state)
{
    simulation const s(size_t(state.range(0)), false);
    auto             m = s.manager(MERSENNE_TWISTER, 0);
    m->states_initialize();
    for (size_t k = 1; k <= 10; ++k)
        m->propagate(k);
    auto const     curve = diffusion::diffusion_discount_curve(m->data(0));
    vector<double> out(paths);
    datetime const t = s.dates[10], T = t + 3650.0;
    for (auto _ : state)
    {
        curve->log_df(out, t, T);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(paths));
}
BENCHMARK(view_log_df)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}  // namespace
