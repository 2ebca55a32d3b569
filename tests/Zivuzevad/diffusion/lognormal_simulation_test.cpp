/*
 * Simulates lognormal equity and FX diffusions beside Markovian HJM rate diffusions and checks the
 * martingale property by Monte Carlo. `manager` builds a `simulation_manager` with neutral measure
 * changes and a fixed seed. `expect_martingale` then propagates it date by date and, at the chosen
 * dates, compares a sample mean with its expected value. The diffusions' views are taken from
 * `m->data(i)`, where `i` is the diffusion's position in the list given to the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Market/equity_spot.h"
#include "Market/flat_discount_curve.h"
#include "Market/fx_spot.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/equity/diffusion_equity_lognormal.h"
#include "Zivuzevad/diffusion/fx/diffusion_fx_lognormal.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "lognormal_test_support.h"

namespace quvira
{
using namespace lognormal_test;

namespace
{
std::unique_ptr<simulation_manager> manager(std::vector<std::shared_ptr<diffusion const>> diffusions,
                                            matrix<double> const& correlation, size_t paths)
{
    // One neutral change of measure per diffusion, so each model runs under its own measure with
    // no shift.
    std::vector<std::shared_ptr<change_of_measure const>> none(diffusions.size(), std::make_shared<change_of_measure const>());
    // The number of time steps is the number of dates in `yearly(5)`, and the factor count is the
    // size of the correlation matrix.
    auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20251216, paths, yearly(5).size(),
                                                               correlation.rows(), 0, true, false, MERSENNE_TWISTER, CPU);
    return std::make_unique<simulation_manager>(std::move(diffusions), std::move(none), correlation, config, yearly(5));
}

// The mean of f(p) over the paths after each step k in `checks`, against expected(k), in standard errors.
template <typename Value, typename Expected>
void expect_martingale(simulation_manager& m, std::vector<size_t> const& checks, Value value, Expected expected,
                       char const* what)
{
    // States must be initialized before the first propagation.
    m.states_initialize();
    size_t const paths = m.number_of_paths();
    for (size_t k = 1; k < m.dates().size(); ++k)
    {
        // Every date is propagated in order, even dates not checked, because each step starts from
        // the states of the one before.
        m.propagate(k);
        if (std::find(checks.begin(), checks.end(), k) == checks.end())
            continue;
        std::vector<double> x(paths);
        value(k, x);
        estimate const e = sample(x);
        // A tolerance of three standard errors, so a correct model fails only on a rare draw.
        EXPECT_NEAR(e.mean, expected(k), 3 * e.error) << what << " at date " << k;
    }
}
}  // namespace

TEST(lognormal_simulation, equity_and_fx_spots_are_martingales_under_their_numeraires)
{
    size_t const paths = 20000;
    auto const   dates = yearly(5);
    auto const   eur   = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365());
    auto const   usd   = std::make_shared<flat_discount_curve const>(valuation, 0.045, act365());
    // A volatility of zero makes the rates deterministic, so only the equity or FX factor is
    // random.
    auto const   still = hjm({0.1}, {0.0}, 0.0);
    auto const   vols  = lognormal({0.25}, 1);

    // Equity on deterministic domestic rates: E[spot(T)] = 1 / P_d(0, T); forward(t, t) = spot.
    auto const rate   = std::make_shared<diffusion_ir_markovian_hjm const>(dates, eur, still);
    auto const equity = std::make_shared<diffusion_equity_lognormal const>(dates, 100.0, eur, vols);
    // Each one-factor diffusion takes one row of the identity correlation.
    auto       m      = manager({rate, equity}, matrix<double>{{1.0, 0.0}, {0.0, 1.0}}, paths);
    auto const spots  = diffusion::diffusion_equity_spot(m->data(1));
    expect_martingale(
        *m, {1, 5},
        [&](size_t k, std::vector<double>& x) {
            vector<double> s = spots->spots(), forward(paths);
            // A forward from a date to the same date must equal the spot, path by path.
            spots->forward(forward, dates[k], dates[k]);
            for (size_t p = 0; p < paths; ++p)
            {
                x[p] = s[p];
                EXPECT_EQ(forward[p], s[p]);
            }
        },
        [&](size_t k) { return 1.0 / eur->df(dates[k]); }, "equity spot");

    // FX on two deterministic curves: E[spot(T)] = P_f(0, T) / P_d(0, T).
    auto const foreign = std::make_shared<diffusion_ir_markovian_hjm const>(dates, usd, still);
    auto const fx      = std::make_shared<diffusion_fx_lognormal const>(dates, fixed_rate(1.1), eur, usd, vols);
    // The FX diffusion is third in the list, so its data is index 2.
    auto m2 = manager({rate, foreign, fx}, matrix<double>{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, paths);
    auto const rates = diffusion::diffusion_fx_spot(m2->data(2));
    expect_martingale(
        *m2, {1, 5},
        [&](size_t, std::vector<double>& x) {
            vector<double> s = rates->spots();
            x.assign(s.begin(), s.end());
        },
        [&](size_t k) { return usd->df(dates[k]) / eur->df(dates[k]); }, "fx spot");
}

// Stochastic two-factor domestic rates correlated with a two-factor equity: the deflated spot
// D_d(T) spot(T) has mean 1 when the simulation correlates each model's factors as its parameters do.
TEST(lognormal_simulation, deflated_equity_has_mean_one_beside_stochastic_rates)
{
    size_t const paths = 20000;
    auto const   dates = yearly(5);
    auto const   eur   = std::make_shared<flat_discount_curve const>(valuation, 0.03, act365());
    // The two rate factors are correlated -0.4 in the HJM parameters, and the two equity factors
    // 0.3 in the lognormal ones.
    auto const   rate  = std::make_shared<diffusion_ir_markovian_hjm const>(dates, eur, hjm({0.1, 0.6}, {0.012, 0.009}, -0.4));
    auto const   equity = std::make_shared<diffusion_equity_lognormal const>(dates, 1.0, eur, lognormal({0.2, 0.15}, 2, 0.3));
    // The diagonal blocks repeat those parameter correlations, {1, -0.4; -0.4, 1} for the rate and
    // {1, 0.3; 0.3, 1} for the equity. The 2x2 cross block couples the rate and equity factors.
    matrix<double> const correlation{{1.0, -0.4, 0.25, 0.1}, {-0.4, 1.0, -0.2, 0.15}, {0.25, -0.2, 1.0, 0.3}, {0.1, 0.15, 0.3, 1.0}};
    auto       m     = manager({rate, equity}, correlation, paths);
    auto const curve = diffusion::diffusion_discount_curve(m->data(0));
    auto const spots = diffusion::diffusion_equity_spot(m->data(1));
    expect_martingale(
        *m, {2, 5},
        [&](size_t k, std::vector<double>& x) {
            vector<double> d(paths), s = spots->spots();
            // The pathwise discount factor to date k deflates the spot; the check is at years 2
            // and 5.
            curve->discounting(d, dates[k]);
            for (size_t p = 0; p < paths; ++p)
                x[p] = d[p] * s[p];
        },
        [](size_t) { return 1.0; }, "deflated equity");
}
}  // namespace quvira
