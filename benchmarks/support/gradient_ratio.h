#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace quvira::bench
{
// Times a value and the same value with its gradient in turn within every iteration (eight of each, so
// that the clock's cost stays small), so that both meet the same machine load, and reports their ratio
// beside both times.
template <typename Value, typename WithGradient>
void gradient_ratio(benchmark::State& state, Value value, WithGradient with_gradient)
{
    using clock           = std::chrono::steady_clock;
    constexpr int repeats = 8;
    clock::duration value_time{}, gradient_time{};
    for (auto _ : state)
    {
        auto const start = clock::now();
        for (int r = 0; r < repeats; ++r)
            value();
        auto const middle = clock::now();
        for (int r = 0; r < repeats; ++r)
            with_gradient();
        gradient_time += clock::now() - middle;
        value_time += middle - start;
    }
    double const runs                   = static_cast<double>(state.iterations()) * repeats;
    state.counters["value_us"]          = std::chrono::duration<double, std::micro>(value_time).count() / runs;
    state.counters["with_gradient_us"]  = std::chrono::duration<double, std::micro>(gradient_time).count() / runs;
    state.counters["ratio"]             = std::chrono::duration<double>(gradient_time).count() /
                                          std::chrono::duration<double>(value_time).count();
}
}  // namespace quvira::bench
