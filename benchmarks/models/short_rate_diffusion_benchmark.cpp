/*
 * Builds one of four one-factor rate diffusions by index and times it twice over a shared weekly
 * grid, flat 3% curve and seeded normals. The first benchmark times a rolling single step that
 * reinitialises whenever the grid wraps. The second times log discount factors after a fixed
 * 25-step warm-up. The index selects the model in make and the label in names, so both must keep
 * the same order.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_black_karasinski.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_extended_cir.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_extended_cir.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

// One-factor rate diffusions of the three models on 50 weekly steps, 1e5 paths, one core, in one run:
// the step through the diffusion's propagate slot (items = path-steps, draws excluded), and one
// conditional price of every path (log_df; items = paths). The extended CIR model runs twice: with
// Feller's condition (2 kappa s >= sigma^2: 4 kappa s / sigma^2 = 6) and without it (0.27), where its
// step draws from the quadratic-exponential law.
namespace
{
using namespace quvira;

datetime const valuation{45658.0};
auto const     act365 = std::make_shared<day_count_convention const>();
size_t const   paths  = 100000;
int const      steps  = 50;

std::vector<datetime> const& dates()
{
    // Built on the first call and returned by reference, so every diffusion and
    // conditional_price's date lookups share these 51 dates, 7 days apart.
    static std::vector<datetime> const weekly = []
    {
        std::vector<datetime> out;
        for (int k = 0; k <= steps; ++k)
            out.push_back(valuation + 7.0 * k);
        return out;
    }();
    return weekly;
}

std::shared_ptr<parameter_markovian_hjm> hjm(double sigma)
{
    // One factor with speed 0.1 and the given sigma: the plain HJM case uses 0.01, and the
    // Black-Karasinski parameter wraps one with 0.3.
    return std::make_shared<parameter_markovian_hjm>(matrix<double>{{0.1}}, matrix<double>{{sigma}},
                                                     matrix<double>{{1.0}}, std::vector<datetime>{valuation},
                                                     std::vector<datetime>{valuation}, act365, MEAN_REVERSION_SPEED);
}

std::shared_ptr<diffusion_ir const> make(int model)
{
    auto const                  curve = std::make_shared<flat_discount_curve>(valuation, 0.03, act365);
    std::vector<datetime> const at{valuation};
    switch (model)
    {
    case 0:
        return std::make_shared<diffusion_ir_markovian_hjm const>(dates(), curve, hjm(0.01));
    case 1:
        return std::make_shared<diffusion_ir_black_karasinski const>(
            dates(), curve,
            std::make_shared<parameter_black_karasinski const>(hjm(0.3), std::vector<double>{-3.4}, at, 7, 10));
    default:
    {
        // Index 2 takes the Feller case (kappa 0.5, sigma 0.1, shift 0.03) and index 3 the other
        // (0.3, 0.3, 0.02). With the shift as s, 4 * 0.5 * 0.03 / 0.01 = 6 and 4 * 0.3 * 0.02 /
        // 0.09 ≈ 0.27.
        bool const   feller = model == 2;
        double const kappa = feller ? 0.5 : 0.3, sigma = feller ? 0.1 : 0.3, shift = feller ? 0.03 : 0.02;
        return std::make_shared<diffusion_ir_extended_cir const>(
            dates(), curve,
            std::make_shared<parameter_extended_cir const>(matrix<double>{{kappa}}, matrix<double>{{sigma}},
                                                           matrix<double>{{shift}}, matrix<double>{{1.0}}, at, at, at,
                                                           act365));
    }
    }
}

char const* const names[] = {"markovian_hjm", "black_karasinski", "extended_cir", "extended_cir_without_feller"};

void step(benchmark::State& state)
{
    auto const                       d = make(static_cast<int>(state.range(0)));
    std::mt19937_64                  engine(7);
    std::normal_distribution<double> normal;
    matrix<double>                   normals(1, paths, uninitialized);
    for (double& z : normals)
        z = normal(engine);
    // Two state rows per path serve all four models here.
    matrix<double>          current(2, paths), previous(2, paths);
    change_of_measure const none;
    size_t                  k = 1;
    for (auto _ : state)
    {
        // k cycles 1 to 50 across iterations and states reset whenever it returns to 1, at
        // iterations 1, 51, 101 and so on. No path ever steps past the last date, and every
        // iteration is a single step.
        if (k == 1)
            d->states_initialize(current);
        d->propagate(current, previous, k, normals, none);
        k = k % steps + 1;
        benchmark::ClobberMemory();
    }
    state.SetLabel(names[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths));
}
BENCHMARK(step)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void conditional_price(benchmark::State& state)
{
    auto const                       d = make(static_cast<int>(state.range(0)));
    std::mt19937_64                  engine(7);
    std::normal_distribution<double> normal;
    matrix<double>                   normals(1, paths, uninitialized), current(2, paths), previous(2, paths);
    for (double& z : normals)
        z = normal(engine);
    // Warms up over 25 steps with the same normals at each. dates()[25] is 175 days on and
    // dates()[50] is 350 days on, so log_df prices that span from the day-175 states.
    d->states_initialize(current);
    for (size_t k = 1; k <= 25; ++k)
        d->propagate(current, previous, k, normals, change_of_measure());
    vector<double> out(paths);
    for (auto _ : state)
    {
        d->log_df(out, current, dates()[25], dates()[50]);
        benchmark::ClobberMemory();
    }
    state.SetLabel(names[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths));
}
BENCHMARK(conditional_price)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
}  // namespace
