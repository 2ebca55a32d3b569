#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Instrument/zero_coupon_bond.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/models/black_karasinski_test_support.h"
#include "support/pde_test_diffusion.h"

namespace quvira
{
using namespace black_karasinski_test;

namespace
{
// A bond to week 60 through the manager on weekly steps (the level dates, weeks 26 and 52, are events),
// the diffusion forwarding to the model's hook, on `nodes` points over +-6 standard deviations of the
// state at week 60.
struct bk_bond
{
    setting                                       s;
    std::shared_ptr<time_grid const>              grid;
    model_black_karasinski                        model;
    std::shared_ptr<space_grid const>             axis;
    std::vector<std::shared_ptr<diffusion const>> diffusions;
    std::vector<size_t>                           node;
    std::unique_ptr<pde_manager>                  manager;

    bk_bond(double sigma, size_t nodes)
        : s(sigma), grid(std::make_shared<time_grid const>(
                        time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, 7.0, 0, 0.0), valuation,
                        week(60), std::vector<datetime>{week(26), week(52)}, std::vector<datetime>{})),
          model(s.parameter, valuation, grid->dates(), false), node{nodes / 2}
    {
        double const width = sigma > 0 ? 6.0 * std::sqrt(model.variance(week(60))) : 1.0;
        axis = std::make_shared<space_grid const>(space_grid::uniform(nodes, -width, width));
        diffusions.push_back(std::make_shared<testing::pde_test_diffusion>(
            grid->dates(), [this](std::shared_ptr<pde_model_coefficients const>* sets, datetime const& t,
                                  datetime const& T) { model.coefficients(sets, &axis, t, T); }));
        manager = std::make_unique<pde_manager>(diffusions, grid, node, std::vector{axis}, std::vector<size_t>{},
                                                std::vector<bool>{}, DOUGLAS_ADI, true, matrix<double>{});
        manager->run({std::make_shared<zero_coupon_bond const>(week(60))}, std::vector<double>(grid->size(), 0.5), {});
    }

    // The bond at node j (pv reads the node indices at each call).
    double at(size_t j)
    {
        node[0] = j;
        std::vector<double> pv(1);
        manager->pv(pv);
        return pv[0];
    }
};
}  // namespace

// Without volatility the state stays at 0 and the bond is the exponential of minus the rate's trapezoid
// sum: exp(theta) over every week with the level at the week's start.
TEST(pde_manager_black_karasinski, zero_volatility_is_the_deterministic_discount)
{
    bk_bond bond(0.0, 21);
    double  integral = 0.0;
    for (int k = 0; k < 60; ++k)
        integral += std::exp(bond.s.level(k)) * 7.0 / 365.0;
    EXPECT_NEAR(bond.at(10) / std::exp(-integral), 1.0, 1e-12);
}

// With volatility the PDE bond is the model's conditional price on the same trapezoid grid, computed by
// its expansion: the two differ by the scheme's error, second order in the week step and the node spacing.
TEST(pde_manager_black_karasinski, bond_matches_the_conditional_price)
{
    bk_bond             bond(0.25, 201);
    std::vector<double> price(201);
    bond.model.conditional_price(price.data(), &bond.axis, valuation, week(60));
    for (size_t j = 70; j <= 130; j += 10)
        EXPECT_NEAR(bond.at(j) / std::exp(price[j]), 1.0, 3e-6) << j;
}
}  // namespace quvira
