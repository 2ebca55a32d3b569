#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Instrument/zero_coupon_bond.h"
#include "Market/flat_discount_curve.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/common/simulation_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_cheyette.h"
#include "Zivuzevad/diffusion/sample_estimate.h"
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
// manager on an x (41 nodes unless told) by y (21 nodes) grid. The hook's grid carries the skew: x = b x_model,
// y = b^2 y_model (its grid price is c x - c^2 y / 2 with c = -G_T / b). With V the total variance of x
// to year 2, x spans +-6 sqrt(V) and y 0..4 V. `inspect` sees every interval's sets after the hook.
struct cheyette_run
{
    size_t const            nx;
    static constexpr size_t ny = 21;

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

    cheyette_run(double b, double k, size_t factors = 1, size_t nodes = 41)
        : nx(nodes),
          grid(std::make_shared<time_grid const>(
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

    // The bond to year T (the maturity unless told) relative to the curve, exp(c x - c^2 y / 2) with c = -G_T / b
    // and G_T Hull-White's integral decay, one row of x per y node.
    std::vector<double> bond(double b, double T = 2.0) const
    {
        double const        c = -hw.integral(T) / b;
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

// The grid carries the skew with its sign, so a negative or a tiny skew keeps the curve as a plain one does: the
// hook's own bond price at the maturity is exp(c x - c^2 y / 2) with c = -G_T / b, the solve keeps it on the grid
// and reprices the curve at x = y = 0. A zero skew collapses the grid: its bond price refuses, naming the HJM model.
TEST(pde_manager_cheyette, negative_and_tiny_skews_keep_the_curve_and_zero_refuses)
{
    for (double const b : {-0.5, -1e-6, 1e-6, 1e-12})
    {
        SCOPED_TRACE(b);
        cheyette_run        run(b, 0.4);
        std::vector<double> hook(run.nx * run.ny);
        run.model->conditional_price(hook.data(), run.axes.data(), run.maturity, run.maturity);
        std::vector<double> const expected = run.bond(b);
        for (size_t e = 0; e < hook.size(); ++e)
        {
            hook[e] = std::exp(hook[e]);
            ASSERT_NEAR(hook[e] / expected[e], 1.0, 1e-12) << e;
        }
        run.run({std::make_shared<grid_payoff const>(run.maturity, hook)});
        size_t const origin = run.nx / 2;
        EXPECT_NEAR(run.at_node(0, origin)[0], 1.0, 1e-8);
        for (size_t j : {10, 30})
            EXPECT_NEAR(run.at_node(5, j)[0] / expected[5 * run.nx + j], 1.0, 1e-6) << j;
    }
    setup const zero({0.1}, {0.01}, 0.0, {0.0}, {valuation}, 0.4, hjm_test::yearly(2));
    auto const  model = zero.make();
    cheyette_run const grids(1e-6, 0.4);
    std::vector<double> out(grids.nx * grids.ny);
    testing::expect_refused([&] { model->conditional_price(out.data(), grids.axes.data(), at(1), at(2)); },
                            "conditional_price", "is 0: a skew-free model is the HJM model");
}

// Without a long-term level the hook's local volatility is dv (1 + x), so 1 + x is lognormal of log-variance V(t)
// and E (1 + x)^2 = exp(V(t)): a payoff y_model = y / b^2 grows by expm1(V) / b^2, Hull-White's state variance to
// year 2 times expm1(V) / V. That gap, near V / 2, quarters with b (the solve is within 6e-9 of it for b = 0.4,
// 0.2, 0.1); a cap inside the spread sqrt(V) of x would cut it by order sqrt(V).
TEST(pde_manager_cheyette, state_variance_is_hull_white_as_the_skew_vanishes)
{
    for (double b : {0.4, 0.2, 0.1})
    {
        cheyette_run        run(b, 0.0);
        std::vector<double> y(run.nx * run.ny);
        for (size_t r = 0; r < run.ny; ++r)
            for (size_t j = 0; j < run.nx; ++j)
                y[r * run.nx + j] = run.axes[1]->axis()[r] / (b * b);
        run.run({std::make_shared<grid_payoff const>(run.maturity, y)});
        double const V   = run.model->variance(run.maturity);
        double const gap = run.at_node(0, run.nx / 2)[0] / run.hw.variance(2.0) - 1.0;
        EXPECT_NEAR(gap, std::expm1(V) / V - 1.0, 1.5e-8) << b;
    }
}

// A put expiring at year 2 on the bond to year 3, on a flat 3% curve, under skew 10 with long-term level 0.4: the
// solve (payoff (K P(0,2) B_2 - P(0,3) B_3)^+ with the deflated bonds B_T of the grid) against the simulated
// Cheyette diffusion (32 steps a year, the discounted bond as control variate), within 3 standard errors. Out of
// the money the put lives where the local volatility is above 1; there a cap within the spread of x made the solve
// 10 standard errors too cheap. Measured in Release with 1,000,000 paths and 256 steps a year: within 0.9 standard
// errors at every strike (the simulation's step bias is then below its error); the grid's own error is below 1e-6.
TEST(pde_manager_cheyette, bond_put_agrees_with_the_simulated_diffusion)
{
    double const b = 10.0;
    cheyette_run run(b, 0.4, 1, 161);
    double const P2 = std::exp(-0.03 * 2.0), P3 = std::exp(-0.03 * 3.0);
    std::vector<double> const B2 = run.bond(b), B3 = run.bond(b, 3.0);

    size_t const          paths = 40000;
    std::vector<datetime> dates;
    for (int q = 0; q <= 64; ++q)
        dates.push_back(valuation + std::round(365.0 * q / 32));
    auto const curve = std::make_shared<flat_discount_curve const>(valuation, 0.03,
                                                                   std::make_shared<day_count_convention const>());
    std::shared_ptr<parameter_cheyette const> const parameter(std::shared_ptr<parameter_cheyette const>{},
                                                              run.s.parameter.get());
    auto const rate   = std::make_shared<diffusion_ir_cheyette const>(dates, curve, parameter);
    auto const config = std::make_shared<random_config const>(MERSENNE_TWISTER, 20261217, paths, dates.size(), 1, 0,
                                                              true, false, MERSENNE_TWISTER, CPU);
    simulation_manager manager({rate}, {std::make_shared<change_of_measure const>()}, *rate->factor_correlation(),
                               config, dates);
    manager.states_initialize();
    for (size_t i = 1; i < dates.size(); ++i)
        manager.propagate(i);
    auto const     view = diffusion::diffusion_discount_curve(manager.data(0));
    vector<double> discounting(paths), log_df(paths);
    view->discounting(discounting, run.maturity);
    view->log_df(log_df, run.maturity, at(3));

    for (double moneyness : {0.97, 0.98, 1.0})
    {
        double const        K = moneyness * P3 / P2;
        std::vector<double> payoff(B2.size());
        for (size_t e = 0; e < payoff.size(); ++e)
            payoff[e] = std::max(K * P2 * B2[e] - P3 * B3[e], 0.0);
        run.run({std::make_shared<grid_payoff const>(run.maturity, payoff)});

        std::vector<double> put(paths), control(paths);
        for (size_t p = 0; p < paths; ++p)
        {
            double const bond = std::exp(log_df[p]);
            put[p]            = discounting[p] * std::max(K - bond, 0.0);
            control[p]        = discounting[p] * bond - P3;
        }
        auto const mc = simulation_test::controlled_sample(put, control);
        EXPECT_NEAR(run.at_node(0, run.nx / 2)[0], mc.mean, 3.0 * mc.error) << moneyness;
    }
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
