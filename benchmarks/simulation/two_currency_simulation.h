// The demo's two-currency simulation for the benchmarks: a EUR and a USD HJM rate, EURUSD and one EUR
// equity on 50 steps (five a year), one batch of 10^5 paths run on its own manager over shared diffusions.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Market/constant_fx_spot.h"
#include "Market/flat_discount_curve.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"

namespace two_currency
{
using namespace quvira;

// Fifty steps of 73 days each span 3650 days, five steps a year, so the grid reaches ten years
// past valuation.
inline constexpr size_t paths = 100000, steps = 50;
inline datetime const   valuation(45658.0);

// One factor, constant volatility: an HJM rate with speed 0.1, or a lognormal spot.
template <typename Parameter, typename... Speed>
std::shared_ptr<Parameter const> one_factor(double volatility, Speed... speed)
{
    // Each call builds its own default day_count_convention, and both parameter kinds receive it.
    auto const dc = std::make_shared<day_count_convention const>();
    // A single date, the valuation, serves as both the decay date and the volatility date, so each
    // parameter holds constant over the whole grid.
    std::vector<datetime> const from{valuation};
    // The number of trailing arguments picks the constructor at compile time.
    // one_factor<parameter_markovian_hjm>(0.01, 0.1) yields a 1x1 speed of 0.1, a volatility of
    // 0.01 and a unit correlation. one_factor<parameter_lognormal>(0.2) yields only a volatility
    // and a unit correlation.
    if constexpr (sizeof...(Speed) > 0)
        return std::make_shared<Parameter const>(matrix<double>(1, 1, speed...), matrix<double>(1, 1, volatility),
                                                 matrix<double>(1, 1, 1.0), from, from, dc, MEAN_REVERSION_SPEED);
    else
        return std::make_shared<Parameter const>(matrix<double>(1, 1, volatility), matrix<double>(1, 1, 1.0), from, dc);
}

struct simulation
{
    // Holds steps + 1 = 51 dates; index 0 is the valuation date itself.
    std::vector<datetime>                         dates;
    // The order here, EUR rate, USD rate, EURUSD, equity, fixes the meaning of each row and column
    // of the correlation matrix below. Reordering these diffusions without reordering that matrix
    // changes the model.
    std::vector<std::shared_ptr<diffusion const>> diffusions;
    // EURUSD uncorrelated with the USD rate: the USD rate then needs no quanto shift under the EUR measure.
    matrix<double>                                correlation{{1.0, 0.3, -0.2, 0.1},
                                                              {0.3, 1.0, 0.0, 0.0},
                                                              {-0.2, 0.0, 1.0, 0.15},
                                                              {0.1, 0.0, 0.15, 1.0}};

    simulation()
    {
        // Using <= rather than < adds the final date, so 50 propagation steps follow the valuation
        // date.
        for (size_t k = 0; k <= steps; ++k)
            dates.push_back(valuation + 73.0 * double(k));
        auto const act365 = std::make_shared<day_count_convention const>();
        // EUR discounts flat at 2.5% and USD flat at 4%. Both curves are shared by the FX
        // diffusion, and the EUR curve also by the equity diffusion.
        auto const eur    = std::make_shared<flat_discount_curve const>(valuation, 0.025, act365);
        auto const usd = std::make_shared<flat_discount_curve const>(valuation, 0.04, act365);
        diffusions     = {std::make_shared<diffusion_ir_markovian_hjm const>(dates, eur, one_factor<parameter_markovian_hjm>(0.01, 0.1)),
                          std::make_shared<diffusion_ir_markovian_hjm const>(dates, usd, one_factor<parameter_markovian_hjm>(0.012, 0.1)),
                          std::make_shared<diffusion_fx_lognormal const>(dates, std::make_shared<constant_fx_spot const>(valuation, 1.1),
                                                                         eur, usd, one_factor<parameter_lognormal>(0.1)),
                          std::make_shared<diffusion_equity_lognormal const>(dates, 100.0, eur, one_factor<parameter_lognormal>(0.2))};
    }

    // A fresh config and manager are built on every call, so repeated benchmark iterations repeat
    // the same work. The member diffusions are only read.
    void run(size_t batch, random_type type = MERSENNE_TWISTER) const
    {
        auto const config = std::make_shared<random_config const>(type, 42, paths, dates.size(), 4, batch, true, false,
                                                                   type, CPU);
        // One default change_of_measure object, held by a single shared pointer, is copied into
        // all four slots.
        std::vector<std::shared_ptr<change_of_measure const>> measures(diffusions.size(),
                                                                       std::make_shared<change_of_measure const>());
        // run is const, so the member cannot be moved from. Copying the shared pointers lets the
        // manager take ownership of its own vector while the member stays usable for later runs.
        auto copy = diffusions;
        simulation_manager m(std::move(copy), std::move(measures), correlation, config, dates);
        // States are initialised at index 0, then stepped in date order from 1 to the last date.
        // propagate(k) is called for each k exactly once, in increasing order.
        m.states_initialize();
        for (size_t k = 1; k < dates.size(); ++k)
            m.propagate(k);
        // Passing the manager's data at index 3 to DoNotOptimize keeps the simulated work
        // observable, so the compiler cannot drop it.
        benchmark::DoNotOptimize(m.data(3).get());
    }
};
}  // namespace two_currency
