#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "../support/gradient_ratio.h"
#include "Core/logger.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/hjm_decomposition_record.h"
#include "Zivuzevad/models/model_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace
{
using namespace quvira;

datetime const valuation{45658.0};

datetime at(double years)
{
    return datetime(valuation.value() + 365.0 * years);
}

// `fast`: speeds 3, 5 and 8, whose speed x time passes 22 within the ten years of the simulation (scaled states).
std::unique_ptr<parameter_markovian_hjm> parameter(size_t factors, bool fast = false)
{
    double const   slow[] = {0.03, 0.3, 0.9}, quick[] = {3.0, 5.0, 8.0}, volatilities[] = {0.008, 0.01, 0.006};
    double const*  speeds = fast ? quick : slow;
    matrix<double> decays(1, factors), vols(1, factors), correlation(factors, factors, 0.3);
    for (size_t i = 0; i < factors; ++i)
    {
        decays(0, i)         = speeds[i];
        vols(0, i)           = volatilities[i];
        correlation(i, i)    = 1.0;
    }
    return std::make_unique<parameter_markovian_hjm>(decays, vols, correlation, std::vector<datetime>{valuation},
                                                     std::vector<datetime>{valuation},
                                                     std::make_shared<day_count_convention const>(),
                                                     MEAN_REVERSION_SPEED);
}

// Items are path-steps; bytes count the state and normal rows each step streams through.
void propagate(benchmark::State& state)
{
    size_t const          factors = static_cast<size_t>(state.range(0));
    size_t const          paths   = static_cast<size_t>(state.range(1));
    std::vector<datetime> simulation;
    for (int y = 0; y <= 10; ++y)
        simulation.push_back(at(y));
    auto const p = parameter(factors, state.range(2) != 0);
    // Built directly, a fast model is warned of its tables' lost digits, which its paths do not suffer.
    auto const                quiet = logger::set_sink([](std::string const&) {});
    model_markovian_hjm const model(*p, valuation, simulation, false, {});
    logger::set_sink(quiet);

    std::mt19937_64                  engine(7);
    std::normal_distribution<double> normal;
    matrix<double>                   normals(factors, paths, uninitialized);
    for (double& z : normals)
        z = normal(engine);
    matrix<double>          states(factors + 1, paths), previous(factors + 1, paths);
    change_of_measure const none;
    size_t                  k = 1;
    for (auto _ : state)
    {
        model.propagate(none, k, normals, previous, states);
        k = k % (simulation.size() - 1) + 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(paths * (4 * factors + 3) * sizeof(double)));
}
BENCHMARK(propagate)
    ->Args({1, 100000, 0})
    ->Args({3, 100000, 0})
    ->Args({1, 100000, 1})
    ->Args({3, 100000, 1})
    ->ArgNames({"factors", "paths", "scaled"})
    ->Unit(benchmark::kMicrosecond);

// The calibration's inner evaluation: loadings of a 40-date swap schedule at a 2-year expiry, on a
// calibration-mode model with yearly dates. The adjoint array holds the parameter's slots, then the model's.
struct swap_decomposition
{
    size_t                                   factors;
    std::unique_ptr<parameter_markovian_hjm> p = parameter(factors);
    std::unique_ptr<model_markovian_hjm>     model;
    std::vector<datetime>                    swap;
    matrix<double>                           loadings;

    explicit swap_decomposition(size_t f) : factors(f)
    {
        std::vector<datetime> grid;
        for (int y = 1; y <= 12; ++y)
            grid.push_back(at(y));
        model = std::make_unique<model_markovian_hjm>(*p, valuation, std::vector<datetime>{}, true, grid);
        model->set_state_parameters_offset(p->state_parameters_size());
        for (int q = 1; q <= 40; ++q)
            swap.push_back(at(2 + 0.25 * q));
        loadings.resize(swap.size(), factors);
    }
    void decompose() { model->decompose(loadings, at(2), swap, true); }
};

void decompose(benchmark::State& state)
{
    swap_decomposition d(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        d.decompose();
        benchmark::DoNotOptimize(d.loadings.data());
    }
}
BENCHMARK(decompose)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

struct decomposition_gradient : swap_decomposition
{
    matrix<double>           seed{swap.size(), factors, 1.0};
    std::vector<double>      adjoints = std::vector<double>(p->state_parameters_size() + model->state_parameters_size());
    hjm_decomposition_record record;

    explicit decomposition_gradient(size_t f) : swap_decomposition(f)
    {
        for (size_t i = 0; i < seed.size(); ++i)
            seed.data()[i] = 1.0 / (1.0 + static_cast<double>(i));
    }
    // decompose, decompose_aad and fill_aad on a cleared adjoint array, the reverse pass recomputing.
    void recomputing()
    {
        decompose();
        std::fill(adjoints.begin(), adjoints.end(), 0.0);
        model->decompose_aad(seed, at(2), swap, adjoints.data(), true);
        model->fill_aad(adjoints.data());
        benchmark::DoNotOptimize(adjoints.data());
    }
    // The same with the reverse pass reading what the recording decompose kept.
    void recorded()
    {
        model->decompose(loadings, at(2), swap, true, record);
        std::fill(adjoints.begin(), adjoints.end(), 0.0);
        model->decompose_aad(seed, record, adjoints.data());
        model->fill_aad(adjoints.data());
        benchmark::DoNotOptimize(adjoints.data());
    }
};

// A target's value and its gradient with respect to the parameters. The counter "ratio" is the cost of the
// value with its gradient over decompose alone, both timed in turn in the same run (the aim: at most 1.5);
// range(1) 1 takes the recorded reverse pass, 0 the recomputing one.
void decompose_with_gradient(benchmark::State& state)
{
    decomposition_gradient d(static_cast<size_t>(state.range(0)));
    bool const             recorded = state.range(1) != 0;
    quvira::bench::gradient_ratio(
        state,
        [&] {
            d.decompose();
            benchmark::DoNotOptimize(d.loadings.data());
        },
        [&] { recorded ? d.recorded() : d.recomputing(); });
}
BENCHMARK(decompose_with_gradient)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
}  // namespace
