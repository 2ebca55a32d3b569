/*
 * Runs the Cheyette and HJM rate diffusions through one templated driver, run, so both step the
 * same dates, curve, normals and path count. Only the factory lambda differs between them. run
 * fixes every input before the timed loop and rewinds the states at the start of each iteration. A
 * separate benchmark times the Cheyette model's density on a fixed one-factor setup.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/models/model_cheyette.h"
#include "Zivuzevad/parameters/parameter_cheyette.h"

// Path-steps per second of the Cheyette rate diffusion beside the HJM one: 10^5 paths over 50 monthly
// steps on one core, with the draws made once outside the timing. Also one density quadrature, which the
// swaption pricing asks for once per expiry and strike set.
namespace
{
using namespace quvira;

datetime const valuation(45658.0);
size_t const   paths = 100000, steps = 50;

std::shared_ptr<parameter_markovian_hjm> hjm_parameter(size_t factors)
{
    // Off-diagonal correlation 0.3 and a flat 0.01 volatility; speeds rise by 0.2 per factor, so
    // two factors get 0.03 and 0.23.
    matrix<double> decays(1, factors), volatilities(1, factors), correlation(factors, factors, 0.3);
    for (size_t i = 0; i < factors; ++i)
    {
        decays(0, i)       = 0.03 + 0.2 * i;
        volatilities(0, i) = 0.01;
        correlation(i, i)  = 1.0;
    }
    return std::make_shared<parameter_markovian_hjm>(decays, volatilities, correlation,
                                                     std::vector<datetime>{valuation},
                                                     std::vector<datetime>{valuation},
                                                     std::make_shared<day_count_convention const>(),
                                                     MEAN_REVERSION_SPEED);
}

template <typename Make>
void run(benchmark::State& state, Make make)
{
    size_t const          factors = static_cast<size_t>(state.range(0));
    std::vector<datetime> dates;
    // steps + 1 dates, 51 in all, a rounded twelfth of a 365-day year apart: k = 1 lands 30 days
    // on (30.42 rounded), k = 2 lands 61 days on (60.83).
    for (size_t k = 0; k <= steps; ++k)
        dates.push_back(valuation + std::round(365.0 * k / 12.0));
    auto const     curve = std::make_shared<flat_discount_curve const>(valuation, 0.03,
                                                                       std::make_shared<day_count_convention const>());
    auto const     rate  = make(dates, curve, hjm_parameter(factors));
    // normals has one row per factor and is reused unchanged at every step. current takes its row
    // count from the diffusion, so the two models' states may differ in height. previous starts
    // empty.
    matrix<double> normals(factors, paths), current(rate->number_of_states(), paths), previous;
    std::mt19937_64                  engine(1);
    std::normal_distribution<double> normal;
    for (double& z : normals)
        z = normal(engine);
    change_of_measure const measure;
    for (auto _ : state)
    {
        // Resetting every iteration makes each timed pass run all 50 steps from the valuation
        // state.
        rate->states_initialize(current);
        for (size_t k = 1; k <= steps; ++k)
            rate->propagate(current, previous, k, normals, measure);
        benchmark::DoNotOptimize(current.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths * steps));
    state.SetLabel("items = path-steps");
}

void cheyette_diffusion(benchmark::State& state)
{
    run(state, [](auto const& dates, auto const& curve, auto const& hjm) {
        // The Cheyette parameter wraps the shared HJM one, with a skew of 2.0 on every factor at a
        // single date.
        matrix<double> const skew_row(1, hjm->number_of_factors(), 2.0);
        auto const skew = std::make_shared<parameter_cheyette const>(hjm, skew_row, std::vector<datetime>{valuation}, 0.1);
        return std::make_shared<diffusion_ir_cheyette const>(dates, curve, skew);
    });
}

void hjm_diffusion(benchmark::State& state)
{
    run(state, [](auto const& dates, auto const& curve, auto const& hjm) {
        return std::make_shared<diffusion_ir_markovian_hjm const>(dates, curve, hjm);
    });
}
// The total variance is the argument in thousandths.
void cheyette_density(benchmark::State& state)
{
    auto const            hjm = hjm_parameter(1);
    // One factor, a 1x1 skew of 10.0, and a model on the valuation date alone.
    parameter_cheyette const parameter(hjm, matrix<double>(1, 1, 10.0), std::vector<datetime>{valuation}, 0.0);
    std::vector<datetime> const dates{valuation};
    model_cheyette const  model(parameter, valuation, dates, true, false);
    vector<double>        weights(31), nodes(31);
    for (auto _ : state)
    {
        // Arguments 10, 250 and 1000 give total variances 0.01, 0.25 and 1.0; each call rewrites
        // the 31 weights and nodes.
        model.density(weights, nodes, 1e-3 * static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(nodes.data());
    }
}
}  // namespace

BENCHMARK(cheyette_density)->Arg(10)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(cheyette_diffusion)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(hjm_diffusion)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
