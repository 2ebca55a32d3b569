#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Instrument/zero_coupon_bond.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/models/cheyette_test_support.h"
#include "support/expect_error.h"
#include "support/pde_test_diffusion.h"

namespace quvira
{
using namespace cheyette_test;
using hjm_test::at;
using hjm_test::hull_white;

namespace
{
using sets_t = std::shared_ptr<pde_model_coefficients const>*;

// Sets a given payoff, one value per grid node, when the values stand at the maturity.
class grid_payoff : public instrument
{
public:
    grid_payoff(datetime const& maturity, std::vector<double> payoff) : maturity_(maturity), payoff_(std::move(payoff)) {}

    void pre_step(datetime const& from, market_data_list const&, tensor<double>& values) const override
    {
        if (from == maturity_)
            set(values);
    }
    void post_step(datetime const& to, market_data_list const&, life_cycle_data*, tensor<double>& values) const override
    {
        if (to == maturity_)
            set(values);
    }
    size_t number_of_results() const override { return 1; }

private:
    void set(tensor<double>& values) const
    {
        for (size_t e = 0; e < payoff_.size(); ++e)
            values[e] = payoff_[e];
    }

    datetime            maturity_;
    std::vector<double> payoff_;
};

// One factor (Hull-White speed and volatility) with a constant skew b and long-term level k, whose
// simulation dates are those of a backward grid to year 2 in steps of 1/16 year, solved through the
// manager on an x (41 nodes) by y (21 nodes) grid. The hook's grid carries the skew: x = b x_model,
// y = b^2 y_model (its grid price is c x - c^2 y / 2 with c = -G_T / b). With V the total variance of x
// to year 2, x spans +-6 sqrt(V) and y 0..4 V. `inspect` sees every interval's sets after the hook.
struct cheyette_run
{
    static constexpr size_t nx = 41, ny = 21;

    hull_white const                               hw{0.1, 0.01};
    datetime const                                 maturity = at(2);
    std::shared_ptr<time_grid const>               grid;
    setup                                          s;
    std::unique_ptr<model_cheyette>                model;
    std::vector<std::shared_ptr<space_grid const>> axes;
    std::vector<std::shared_ptr<diffusion const>>  diffusions;
    std::vector<size_t>                            node{0, nx / 2};
    std::unique_ptr<pde_manager>                   manager;
    std::function<void(sets_t, datetime const&, datetime const&)> inspect = [](sets_t, datetime const&, datetime const&) {};

    cheyette_run(double b, double k, size_t factors = 1)
        : grid(std::make_shared<time_grid const>(
              time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, 365.0 / 16, 0, 0.0), valuation,
              maturity, std::vector<datetime>{}, std::vector<datetime>{})),
          s(std::vector<double>(factors, hw.k), std::vector<double>(factors, hw.s), 0.0, {b}, {valuation}, k,
            grid->dates()),
          model(s.make())
    {
        double const V = model->variance(maturity);
        axes = {std::make_shared<space_grid const>(space_grid::uniform(nx, -6 * std::sqrt(V), 6 * std::sqrt(V))),
                std::make_shared<space_grid const>(space_grid::uniform(ny, 0.0, 4 * V))};
        diffusions.push_back(std::make_shared<testing::pde_test_diffusion>(
            grid->dates(), [this](sets_t sets, datetime const& earlier, datetime const& later) {
                model->coefficients(sets, axes.data(), earlier, later);
                inspect(sets, earlier, later);
            }));
        manager = std::make_unique<pde_manager>(diffusions, grid, node, axes, std::vector<size_t>{},
                                                std::vector<bool>{}, DOUGLAS_ADI, true, matrix<double>{});
    }

    // The bond to `maturity` relative to the curve, exp(c x - c^2 y / 2) with c = -G_T / b and G_T Hull-
    // White's integral decay, one row of x per y node.
    std::vector<double> bond(double b) const
    {
        double const        c = -hw.integral(2.0) / b;
        std::vector<double> price;
        for (double y : axes[1]->axis())
            for (double x : axes[0]->axis())
                price.push_back(std::exp(c * x - 0.5 * c * c * y));
        return price;
    }

    void run(std::vector<std::shared_ptr<instrument const>> const& instruments)
    {
        manager->run(instruments, std::vector<double>(grid->size(), 0.5), {});
    }

    // The results at x node j and y node r.
    std::vector<double> at_node(size_t r, size_t j)
    {
        node = {r, j};
        std::vector<double> pv(manager->size());
        manager->pv(pv);
        return pv;
    }
};

double years(datetime const& t)
{
    return (t - valuation) / 365.0;
}
}  // namespace

// Under a skew whose local volatility depends on x and y (and is capped), the bond's value in the hook's
// units, exp(c x - c^2 y / 2), solves the PDE whatever the volatility, when the hook diffuses x by half
// the drift it gives y: the solve keeps it on every node and at x = y = 0 reprices the curve (1). A unit
// payoff stays 1 (no reaction). Each interval's sets carry the state variance of exactly that interval:
// at x = y = 0 the local volatility is b times Hull-White's, so x diffuses by b^2 / 2 times the increment
// of s^2 (e^{2 k t} - 1) / 2k from the earlier to the later date, and y drifts by twice that.
TEST(pde_manager_cheyette, bond_keeps_the_curve_under_skew)
{
    double const b = 0.5;
    cheyette_run run(b, 0.4);
    size_t const origin    = run.nx / 2;
    size_t       intervals = 0;
    double       worst     = 0.0;
    run.inspect = [&](sets_t sets, datetime const& earlier, datetime const& later) {
        double const increment = b * b * (run.hw.variance(years(later)) - run.hw.variance(years(earlier)));
        worst = std::max({worst, std::abs(sets[0]->diffusion()[origin] / (0.5 * increment) - 1.0),
                          std::abs(sets[1]->convection()[origin] / increment - 1.0)});
        ++intervals;
    };
    run.run({std::make_shared<grid_payoff const>(run.maturity, run.bond(b)),
             std::make_shared<zero_coupon_bond const>(run.maturity)});
    EXPECT_EQ(intervals, 32u);
    EXPECT_LT(worst, 1e-12);

    EXPECT_NEAR(run.at_node(0, origin)[0], 1.0, 1e-8);
    std::vector<double> const expected = run.bond(b);
    for (size_t r : {0, 5, 10})
        for (size_t j : {10, 15, 20, 25, 30})
        {
            std::vector<double> const pv = run.at_node(r, j);
            EXPECT_NEAR(pv[0] / expected[r * run.nx + j], 1.0, 1e-6) << r << ' ' << j;
            EXPECT_NEAR(pv[1], 1.0, 1e-14) << r << ' ' << j;
        }
}

// Without a long-term level the local volatility does not read y, and near x = 0 it is b times Hull-
// White's, capped 5 V above 1, inside the spread sqrt(V) of x: a payoff y_model = y / b^2 grows by Hull-
// White's state variance to year 2 less a part that the cap cuts off, below sqrt(V) and halving with b.
TEST(pde_manager_cheyette, state_variance_is_hull_white_as_the_skew_vanishes)
{
    std::vector<double> gaps;
    for (double b : {0.4, 0.2, 0.1})
    {
        cheyette_run        run(b, 0.0);
        std::vector<double> y(run.nx * run.ny);
        for (size_t r = 0; r < run.ny; ++r)
            for (size_t j = 0; j < run.nx; ++j)
                y[r * run.nx + j] = run.axes[1]->axis()[r] / (b * b);
        run.run({std::make_shared<grid_payoff const>(run.maturity, y)});
        gaps.push_back(run.at_node(0, run.nx / 2)[0] / run.hw.variance(2.0) - 1.0);
        EXPECT_LT(gaps.back(), 0.0) << b;
        EXPECT_GT(gaps.back(), -std::sqrt(run.model->variance(run.maturity))) << b;
    }
    EXPECT_NEAR(gaps[0] / gaps[1], 2.0, 0.1);
    EXPECT_NEAR(gaps[1] / gaps[2], 2.0, 0.1);
}

// Two factors take five coefficient sets, the manager has one per axis: the hook finds the end of the
// manager's sets and says so, rather than reading past them.
TEST(pde_manager_cheyette, two_factors_on_two_axes_fail_clearly)
{
    cheyette_run run(0.5, 0.4, 2);
    testing::expect_error_at([&] { run.run({std::make_shared<zero_coupon_bond const>(run.maturity)}); },
                             {"coefficients", "Zivuzevad/models/model_cheyette", 66, "coefficient set 2 is missing"});
}
}  // namespace quvira
