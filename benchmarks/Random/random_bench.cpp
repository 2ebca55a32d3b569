// The generators beside QuantLib's (when the build found it), same counts on one core: uniforms and
// Gaussians in batches of 50 dimensions times 4096 or 4000 paths, laid out as the random manager reads
// them (dimension-major); skips of 10^12 draws; and a large Sobol batch in one call against in pieces.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Random/random.h"

#ifdef ZIV_HAVE_QUANTLIB
#include <ql/math/distributions/normaldistribution.hpp>
#include <ql/math/randomnumbers/inversecumulativerng.hpp>
#include <ql/math/randomnumbers/inversecumulativersg.hpp>
#include <ql/math/randomnumbers/mt19937uniformrng.hpp>
#include <ql/math/randomnumbers/sobolrsg.hpp>
#endif

namespace
{
using namespace quvira;

constexpr size_t dimension = 50;

size_t paths_of(benchmark::State const& state) { return static_cast<size_t>(state.range(1)); }

template <class Fill>
void run_batches(benchmark::State& state, size_t batch, Fill fill)
{
    std::vector<double> output(batch);
    for (auto _ : state)
    {
        fill(output.data());
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

template <bool Gaussian>
void draws(benchmark::State& state)
{
    auto const   type  = static_cast<random_type>(state.range(0));
    size_t const paths = paths_of(state), batch = dimension * paths;
    auto const   settings  = std::make_shared<random_settings const>(7, paths, dimension, 1, 0, false, type);
    auto         generator = random::random_generator_factory(type, settings);
    run_batches(state, batch, [&](double* output) {
        if (Gaussian)
            generator->gaussians(output, batch, 0);
        else
            generator->uniforms(output, batch, 0);
    });
}

void types(benchmark::internal::Benchmark* b)
{
    for (int type : {SOBOL, SOBOL_BROWNIAN_BRIDGE, WELL_19937, WELL_44497, MERSENNE_TWISTER})
        for (int paths : {4096, 4000})
            b->Args({type, paths});
    b->ArgNames({"random_type", "paths"});
}

BENCHMARK(draws<false>)->Name("uniforms")->Apply(types);
BENCHMARK(draws<true>)->Name("gaussians")->Apply(types);

void skip(benchmark::State& state)
{
    auto const type      = static_cast<random_type>(state.range(0));
    auto const settings  = std::make_shared<random_settings const>(7, 4096, dimension, 1, 0, false, type);
    auto       generator = random::random_generator_factory(type, settings);
    for (auto _ : state)
        generator->discard(1000000000000ULL);
}
BENCHMARK(skip)->Name("discard_10^12")->ArgName("random_type")->Arg(WELL_19937)->Arg(WELL_44497)->Arg(
    MERSENNE_TWISTER)->Unit(benchmark::kMillisecond);

// A Sobol batch of 100 dates by 2^16 paths drawn in one call (piece 0) or in pieces: 2^18 as the Python
// module draws, and 7777, which starts and ends inside coordinates. Each iteration draws a fresh batch,
// so the pieces' time beside the one call's is the cost of drawing in pieces.
void sobol_pieces(benchmark::State& state)
{
    auto const   type  = static_cast<random_type>(state.range(0));
    size_t const piece = static_cast<size_t>(state.range(1)), paths = size_t{1} << 16, dates = 100;
    size_t const batch = dates * paths;
    auto const   settings  = std::make_shared<random_settings const>(7, paths, dates, 1, 0, false, type);
    auto         generator = random::random_generator_factory(type, settings);
    run_batches(state, batch, [&](double* output) {
        size_t const step = piece == 0 ? batch : piece;
        for (size_t done = 0; done < batch; done += step)
            generator->gaussians(output + done, std::min(step, batch - done), 0);
    });
}
BENCHMARK(sobol_pieces)
    ->Name("gaussians_in_pieces")
    ->ArgsProduct({{SOBOL, SOBOL_BROWNIAN_BRIDGE}, {0, 1 << 18, 7777}})
    ->ArgNames({"random_type", "piece"})
    ->Unit(benchmark::kMillisecond);

// The standard library's engine and normal distribution, for scale.
void std_mt19937_normal_distribution(benchmark::State& state)
{
    std::mt19937                     engine(7);
    std::normal_distribution<double> normal;
    run_batches(state, dimension * 4096, [&](double* output) {
        for (size_t i = 0; i < dimension * 4096; ++i)
            output[i] = normal(engine);
    });
}
BENCHMARK(std_mt19937_normal_distribution);

#ifdef ZIV_HAVE_QUANTLIB
void paths(benchmark::internal::Benchmark* b)
{
    for (int paths : {4096, 4000})
        b->Args({MERSENNE_TWISTER, paths});
    b->ArgNames({"random_type", "paths"});
}

template <class Rng>
void quantlib_pseudo(benchmark::State& state, Rng rng)
{
    size_t const batch = dimension * paths_of(state);
    run_batches(state, batch, [&](double* output) {
        for (size_t i = 0; i < batch; ++i)
            output[i] = rng.next().value;
    });
}

void quantlib_mt_uniforms(benchmark::State& state) { quantlib_pseudo(state, QuantLib::MersenneTwisterUniformRng(7)); }
void quantlib_mt_gaussians(benchmark::State& state)
{
    quantlib_pseudo(state, QuantLib::InverseCumulativeRng<QuantLib::MersenneTwisterUniformRng,
                                                          QuantLib::InverseCumulativeNormal>(
                               QuantLib::MersenneTwisterUniformRng(7)));
}
BENCHMARK(quantlib_mt_uniforms)->Name("quantlib/uniforms")->Apply(paths);
BENCHMARK(quantlib_mt_gaussians)->Name("quantlib/gaussians")->Apply(paths);

// One point per path, written to the same dimension-major batch.
template <class Rsg>
void quantlib_sobol(benchmark::State& state, Rsg rsg)
{
    size_t const paths = paths_of(state);
    run_batches(state, dimension * paths, [&](double* output) {
        for (size_t p = 0; p < paths; ++p)
        {
            auto const& point = rsg.nextSequence().value;
            for (size_t c = 0; c < dimension; ++c)
                output[c * paths + p] = point[c];
        }
    });
}

void quantlib_sobol_uniforms(benchmark::State& state) { quantlib_sobol(state, QuantLib::SobolRsg(dimension, 7)); }
void quantlib_sobol_gaussians(benchmark::State& state)
{
    quantlib_sobol(state, QuantLib::InverseCumulativeRsg<QuantLib::SobolRsg, QuantLib::InverseCumulativeNormal>(
                              QuantLib::SobolRsg(dimension, 7)));
}
void sobol_paths(benchmark::internal::Benchmark* b)
{
    for (int paths : {4096, 4000})
        b->Args({SOBOL, paths});
    b->ArgNames({"random_type", "paths"});
}
BENCHMARK(quantlib_sobol_uniforms)->Name("quantlib/uniforms")->Apply(sobol_paths);
BENCHMARK(quantlib_sobol_gaussians)->Name("quantlib/gaussians")->Apply(sobol_paths);
#endif
}  // namespace
