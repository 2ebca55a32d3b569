#include <benchmark/benchmark.h>

#include <vector>

#include <boost/math/distributions/normal.hpp>

#include "Math/inverse_normal_cdf.h"

// The family's inverse normal distribution function one value at a time and over a buffer, beside Boost's
// quantile (through the inverse complementary error function).
namespace quvira
{
namespace
{
std::vector<double> probabilities()
{
    std::vector<double> p;
    for (int i = 1; i < 4096; ++i)
        p.push_back(static_cast<double>(i) / 4096.0);
    for (double tail = 1e-3; tail > 1e-300; tail *= 1e-3)
        p.push_back(tail);
    return p;
}

void BM_MathInverseNormalCdf(benchmark::State& state)
{
    auto const p = probabilities();
    for (auto _ : state)
        for (double v : p)
            benchmark::DoNotOptimize(inverse_normal_cdf(v));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}
BENCHMARK(BM_MathInverseNormalCdf);

void BM_MathInverseNormalCdfBuffer(benchmark::State& state)
{
    auto const          p = probabilities();
    std::vector<double> out(p.size());
    for (auto _ : state)
    {
        inverse_normal_cdf(p.data(), out.data(), p.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}
BENCHMARK(BM_MathInverseNormalCdfBuffer);

void BM_BoostNormalQuantile(benchmark::State& state)
{
    auto const                 p = probabilities();
    boost::math::normal const normal;
    for (auto _ : state)
        for (double v : p)
            benchmark::DoNotOptimize(boost::math::quantile(normal, v));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.size()));
}
BENCHMARK(BM_BoostNormalQuantile);
}  // namespace
}  // namespace quvira
