#include <gtest/gtest.h>

#include <cmath>

#include "Core/not_implemented_error.h"
#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "family/PDE/hjm_pde_support.h"
#include "support/pde_test_diffusion.h"

namespace quvira
{
using namespace hjm_test;
using namespace pde_test;

namespace
{
// A diffusion forwarding to the HJM model's PDE hook on the problem's grids, handing out the initial curve.
std::shared_ptr<diffusion const> hjm_diffusion(hjm_problem const& problem)
{
    return std::make_shared<testing::pde_test_diffusion>(
        problem.grid->dates(),
        [&problem](std::shared_ptr<pde_model_coefficients const>* sets, datetime const& t, datetime const& T) {
            hjm_coefficients(*problem.model, *problem.parameter, problem.axes, sets, t, T);
        },
        flat_curve());
}
}  // namespace

// A bond and an option on a bond, three results, through the manager: the bond reprices the curve and the
// option its Hull-White price (the strike puts the exercise boundary on a node).
TEST(pde_manager_hjm, one_factor_bond_and_option)
{
    hull_white const    hw{0.1, 0.012};
    hjm_problem const   problem({hw.k}, {hw.s}, 0.0, {1, 3}, 50, 601, TIME_GRID_BACKWARD, true, DOUGLAS_ADI,
                                std::sqrt(hw.variance(1)));
    size_t const        centre = problem.centre();
    std::vector<double> price(601);
    problem.model->conditional_price(price.data(), problem.axes.data(), at(1), at(3));
    double const strike = std::exp(-2 * flat_rate + price[centre + 15]);

    std::vector<std::shared_ptr<diffusion const>> diffusions = {hjm_diffusion(problem)};
    std::vector<size_t> const                     node       = {centre};
    pde_manager manager(diffusions, problem.grid, node, problem.axes, {}, {}, DOUGLAS_ADI, true, matrix<double>{});
    manager.run({std::make_shared<zero_coupon_bond const>(at(3), 2.0),
                 std::make_shared<zero_coupon_bond_option const>(at(1), at(3), strike, false)},
                std::vector<double>(problem.grid->size(), 0.5), {});
    std::vector<double> pv(3);
    manager.pv(pv);
    EXPECT_NEAR(pv[0] / 2.0, 1.0, 1e-5);
    EXPECT_NEAR(pv[1], 1.0, 1e-5);
    EXPECT_NEAR(std::exp(-flat_rate) * pv[2] / hull_white_option(hw, 1, 3, strike, false), 1.0, 1e-4);
}

// The library's own HJM diffusion gives no PDE coefficients: its error reaches the caller in the first
// interval, and the results of the run before stay as they were.
TEST(pde_manager_hjm, missing_coefficients_leave_the_last_results)
{
    hjm_problem const problem({0.1}, {0.01}, 0.0, {2}, 4, 21);
    std::vector<std::shared_ptr<diffusion const>> diffusions = {hjm_diffusion(problem)};
    std::vector<size_t> const                     node       = {10};
    pde_manager manager(diffusions, problem.grid, node, problem.axes, {}, {}, DOUGLAS_ADI, true, matrix<double>{});
    std::vector<double> const values(problem.grid->size(), 0.5);
    manager.run({std::make_shared<zero_coupon_bond const>(at(2))}, values, {});
    std::vector<double> before(1);
    manager.pv(before);

    // The caller's vector is read at every run; here it is changed on purpose between two runs.
    diffusions[0] = std::make_shared<diffusion_ir_markovian_hjm const>(
        problem.grid->dates(), std::dynamic_pointer_cast<discount_curve const>(flat_curve()),
        std::shared_ptr<parameter_markovian_hjm const>(constant_parameter({0.1}, {0.01})));
    try
    {
        manager.run({std::make_shared<zero_coupon_bond const>(at(2)), std::make_shared<zero_coupon_bond const>(at(1))},
                    values, {});
        FAIL() << "no error";
    }
    catch (NotImplementedError const& e)
    {
        EXPECT_EQ(e.message(), "coefficients function not implemented!");
        EXPECT_EQ(e.function(), "coefficients");
    }
    std::vector<double> after(1);
    manager.pv(after);
    EXPECT_EQ(manager.size(), 1u);
    EXPECT_EQ(after, before);
}
}  // namespace quvira
