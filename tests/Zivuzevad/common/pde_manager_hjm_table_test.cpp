#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/diffusion/ir/hjm_pde_diffusion.h"
#include "family/PDE/hjm_pde_support.h"

namespace quvira
{
using namespace hjm_test;
using namespace pde_test;

namespace
{
// Through the manager on the HJM hook, one run per model: calls and puts struck at the forward and one
// deviation of the log bond either side (two factors: the call at the forward), expiring at 5, 10 and 20 years on bonds 5 years longer,
// and the 30-year bond, against the Gaussian closed forms (Hull-White, G2++). Below the switch the axes are
// the states, nodes concentrated on their spread at 5 years; above it the scaled states, uniform nodes. The
// tolerances are what each grid achieves: at 2% volatility and slow mean reversion the 30-year bond's
// loading nears 30, so its price bends like exp(-30 x) on any axis (the curve's cost, not the reversion's).
struct row
{
    std::vector<double> speeds, volatilities;
    double              rho;
    bool                scaled;  // where the hook's axes are y = D (x - drift)
    size_t              nodes;
    double              steps_per_year;
    double              bond_tolerance, option_tolerance;  // the option's relative
    char const*         name;
};
[[maybe_unused]] void PrintTo(row const& r, std::ostream* out)
{
    *out << r.name;
}

double const expiries[] = {5, 10, 20};
double const tenor = 5, last = 30;

row const rows[] = {
    {{0.0}, {0.005}, 0.0, false, 1601, 48, 1e-6, 1e-4, "k0_s50bp"},
    {{0.0}, {0.02}, 0.0, false, 1601, 48, 1e-4, 4e-4, "k0_s200bp"},
    {{0.03}, {0.005}, 0.0, false, 1601, 48, 1e-6, 1e-4, "k3pc_s50bp"},
    {{0.03}, {0.02}, 0.0, false, 1601, 48, 4e-5, 2e-4, "k3pc_s200bp"},
    {{0.1}, {0.005}, 0.0, false, 1601, 48, 1e-6, 1e-4, "k10pc_s50bp"},
    {{0.1}, {0.02}, 0.0, false, 1601, 48, 1e-5, 1e-4, "k10pc_s200bp"},
    {{0.5}, {0.005}, 0.0, true, 801, 48, 1e-6, 1e-4, "k50pc_s50bp"},
    {{0.5}, {0.02}, 0.0, true, 801, 48, 1e-6, 1e-4, "k50pc_s200bp"},
    {{1.0}, {0.005}, 0.0, true, 801, 48, 1e-6, 1e-4, "k1_s50bp"},
    {{1.0}, {0.02}, 0.0, true, 801, 48, 1e-6, 1e-4, "k1_s200bp"},
    {{2.0}, {0.005}, 0.0, true, 801, 48, 1e-6, 1e-4, "k2_s50bp"},
    {{2.0}, {0.02}, 0.0, true, 801, 48, 1e-6, 1e-4, "k2_s200bp"},
    {{10.0}, {0.005}, 0.0, true, 801, 48, 1e-6, 1e-4, "k10_s50bp"},
    {{10.0}, {0.02}, 0.0, true, 801, 48, 1e-6, 1e-4, "k10_s200bp"},
    {{0.03, 0.5}, {0.008, 0.01}, -0.6, true, 81, 8, 4e-5, 2e-3, "k3pc_50pc_rho_m60pc"},
    {{0.03, 2.0}, {0.008, 0.01}, -0.6, true, 81, 8, 4e-5, 2e-3, "k3pc_2_rho_m60pc"},
};

class pde_manager_hjm_table : public ::testing::TestWithParam<row>
{
};
}  // namespace

TEST_P(pde_manager_hjm_table, options_and_the_30_year_bond)
{
    row const&         r = GetParam();
    std::vector<double> years(std::begin(expiries), std::end(expiries));
    years.push_back(last);
    // The concentration's scale: the spread of the first factor's state at the first expiry (states only).
    double const width = r.scaled ? 0.0 : std::sqrt(hull_white{r.speeds[0], r.volatilities[0]}.variance(expiries[0]));
    hjm_problem problem(r.speeds, r.volatilities, r.rho, years, r.steps_per_year, r.nodes, TIME_GRID_BACKWARD, true,
                        r.speeds.size() == 1 ? DOUGLAS_ADI : CRAIG_SNEYD_ADI, width);
    ASSERT_EQ(problem.model->pde_axes_scaled(), r.scaled);

    struct option
    {
        double T1, strike, reference;
        bool   call;
    };
    std::vector<option>                              options;
    std::vector<std::shared_ptr<instrument const>> products = {std::make_shared<zero_coupon_bond const>(at(last))};
    for (double T1 : expiries)
    {
        double const deviation = log_bond_deviation(r.speeds, r.volatilities, r.rho, T1, T1 + tenor);
        double const forward   = std::exp(-flat_rate * tenor);
        for (double shift : r.speeds.size() == 1 ? std::vector<double>{-1.0, 0.0, 1.0} : std::vector<double>{0.0})
            for (bool call : r.speeds.size() == 1 ? std::vector<bool>{true, false} : std::vector<bool>{true})
            {
                double const strike = forward * std::exp(shift * deviation);
                options.push_back({T1, strike, gaussian_bond_option(deviation, T1, T1 + tenor, strike, call), call});
                products.push_back(std::make_shared<zero_coupon_bond_option const>(at(T1), at(T1 + tenor), strike, call));
            }
    }

    std::vector<std::shared_ptr<diffusion const>> diffusions = {
        std::make_shared<hjm_pde_diffusion const>(*problem.model, problem.axes, flat_curve())};
    std::vector<size_t> const node(r.speeds.size(), r.nodes / 2);
    matrix<double>            correlation(r.speeds.size(), r.speeds.size(), r.rho);
    for (size_t i = 0; i < r.speeds.size(); ++i)
        correlation(i, i) = 1.0;
    pde_manager manager(diffusions, problem.grid, node, problem.axes, {}, {},
                        r.speeds.size() == 1 ? DOUGLAS_ADI : CRAIG_SNEYD_ADI, true, correlation);
    manager.run(products, std::vector<double>(problem.grid->size(), 0.5), {});
    std::vector<double> pv(manager.size());
    manager.pv(pv);

    EXPECT_NEAR(pv[0], 1.0, r.bond_tolerance) << "the 30-year bond";
    for (size_t j = 0; j < options.size(); ++j)
    {
        option const& o     = options[j];
        double const  price = std::exp(-flat_rate * o.T1) * pv[2 + 2 * j];
        EXPECT_NEAR(price / o.reference - 1.0, 0.0, r.option_tolerance)
            << (o.call ? "call" : "put") << " expiring at " << o.T1 << " struck at " << o.strike << ": " << price
            << " against " << o.reference;
    }
}

INSTANTIATE_TEST_SUITE_P(speeds_and_volatilities, pde_manager_hjm_table, ::testing::ValuesIn(rows),
                         [](::testing::TestParamInfo<row> const& info) { return std::string(info.param.name); });
}  // namespace quvira
