// A two-currency simulation through the simulation manager: a EUR and a USD HJM rate, EURUSD and one
// EUR equity, counted in path-steps (one path advanced by one date, all four diffusions).
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "../simulation/two_currency_simulation.h"

namespace
{
using two_currency::paths;
using two_currency::steps;

// One batch per thread, each on its own manager over the shared diffusions: path-steps per second of
// wall time.
void two_currencies(benchmark::State& state)
{
    two_currency::simulation const s;
    size_t const                   threads = size_t(state.range(0));
    for (auto _ : state)
    {
        std::vector<std::thread> pool;
        for (size_t b = 0; b < threads; ++b)
            pool.emplace_back([&, b] { s.run(b); });
        for (auto& t : pool)
            t.join();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(threads * paths * steps));
}
BENCHMARK(two_currencies)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
