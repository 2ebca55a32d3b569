#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Core/not_implemented_error.h"
#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/diffusion/ir/diffusion_ir_markovian_hjm.h"
#include "Zivuzevad/diffusion/ir/hjm_pde_diffusion.h"
#include "family/PDE/hjm_pde_support.h"

namespace quvira
{
using namespace hjm_test;
using namespace pde_test;

namespace
{
// The library's PDE diffusion over the problem's model and grids, handing out the initial curve.
std::shared_ptr<diffusion const> hjm_diffusion(hjm_problem const& problem)
{
    return std::make_shared<hjm_pde_diffusion const>(*problem.model, problem.axes, flat_curve());
}

struct option_model
{
    std::vector<double> decays, volatilities;
    double              rho;
    pde_scheme_type     type;
    bool                scaled = false;  // the hook's axes are y = D (x - drift): the concentration's scale too
};

// The 1y call on the 3y bond struck at its conditional price at the zero state, through the manager,
// relative to its closed form. The exercise boundary u'x = 0 (u the bond's loadings) then passes through
// the valuation node of every grid; with two factors axis 1 is axis 0 scaled by u_0 / u_1, so that the
// boundary runs through the nodes of a diagonal and the payoff's kink costs no order in space.
double manager_option_error(option_model const& m, double steps_per_year, size_t nodes)
{
    hjm_test::hull_white const first{m.decays[0], m.volatilities[0]};
    hjm_problem problem(m.decays, m.volatilities, m.rho, {1, 3}, steps_per_year, nodes, TIME_GRID_BACKWARD, true,
                        m.type, std::sqrt(first.variance(1)) * (m.scaled ? first.decay(1) : 1.0));
    EXPECT_EQ(problem.model->pde_axes_scaled(), m.scaled);
    if (m.decays.size() == 2)
    {
        vector<double> I1(2), I3(2);
        problem.model->integral_decay(at(1), I1);
        problem.model->integral_decay(at(3), I3);
        double const ratio = (I3[0] - I1[0]) / (I3[1] - I1[1]);
        double const upper = std::max(problem.axes[0]->axis().back(), problem.axes[1]->axis().back() / ratio);
        auto const   axis  = space_grid::concentrated(nodes, -upper, upper, 0.0,
                                                      std::sqrt(hjm_test::hull_white{m.decays[0], m.volatilities[0]}.variance(1)));
        std::vector<double> scaled = axis.axis();
        for (double& x : scaled)
            x *= ratio;
        problem.axes = {std::make_shared<space_grid const>(axis), std::make_shared<space_grid const>(scaled)};
    }
    grids_t const zero(m.decays.size(), std::make_shared<space_grid const>(std::vector<double>{0.0}));
    double        log_price = 0.0;
    problem.model->conditional_price(&log_price, zero.data(), at(1), at(3));
    double const strike = std::exp(-2 * flat_rate + log_price);
    std::vector<std::shared_ptr<diffusion const>> diffusions = {hjm_diffusion(problem)};
    std::vector<size_t> const                     node(m.decays.size(), nodes / 2);
    matrix<double> correlation(m.decays.size(), m.decays.size(), m.rho);
    for (size_t i = 0; i < m.decays.size(); ++i)
        correlation(i, i) = 1.0;
    pde_manager manager(diffusions, problem.grid, node, problem.axes, {}, {}, m.type, true, correlation);
    manager.run({std::make_shared<zero_coupon_bond_option const>(at(1), at(3), strike, true)},
                std::vector<double>(problem.grid->size(), 0.5), {});
    std::vector<double> pv(2);
    manager.pv(pv);
    double const exact =
        gaussian_bond_option(log_bond_deviation(m.decays, m.volatilities, m.rho, 1, 3), 1, 3, strike, true);
    return std::exp(-flat_rate) * pv[1] / exact - 1.0;
}
}  // namespace

// Observed orders of a refinement by halves: log2 of the ratio of successive differences of the
// prices (relative errors here), in which the error of the unrefined dimension cancels.
std::vector<double> observed_orders(std::vector<double> const& errors)
{
    std::vector<double> orders;
    for (size_t r = 0; r + 2 < errors.size(); ++r)
        orders.push_back(std::log2(std::fabs((errors[r] - errors[r + 1]) / (errors[r + 1] - errors[r + 2]))));
    return orders;
}

// Convergence of the manager's price with a diffusion handing on the model's coefficients unchanged:
// refining the steps (12 to 384 a year) on a fixed grid, and the grid by halves on fixed steps, the
// differences of successive prices fall fourfold (observed order at least 1.9; in time from row
// `settled`: under fast mean reversion the operator grows by exp(2 k) a year, and the order settles from
// 48 steps a year) and the finest price in space meets the closed form. One factor with slow and fast
// mean reversion (on the states, and past the switch on the scaled states), two correlated factors.
TEST(pde_manager_hjm, option_converges_at_second_order_in_time_and_space)
{
    struct
    {
        option_model        model;
        size_t              nodes;           // of the time rows
        double              steps_per_year;  // of the space rows
        std::vector<size_t> space_nodes;
        size_t              settled;         // first time row whose order is checked
        double              tolerance;       // of the finest rows against the closed form
    } const cases[] = {
        {{{0.1}, {0.012}, 0.0, DOUGLAS_ADI}, 401, 96, {101, 201, 401, 801}, 0, 1e-4},
        {{{1.0}, {0.02}, 0.0, DOUGLAS_ADI}, 401, 96, {101, 201, 401, 801}, 2, 2e-4},
        {{{2.0}, {0.02}, 0.0, DOUGLAS_ADI, true}, 401, 96, {101, 201, 401, 801}, 0, 2e-4},
        {{{0.05, 0.6}, {0.01, 0.012}, -0.7, CRAIG_SNEYD_ADI}, 25, 48, {25, 49, 97}, 1, 1e-3},
    };
    std::vector<double> const steps = {12, 24, 48, 96, 192, 384};
    for (auto const& c : cases)
    {
        std::vector<double> time, space;
        for (double n : steps)
            time.push_back(manager_option_error(c.model, n, c.nodes));
        for (size_t nodes : c.space_nodes)
            space.push_back(manager_option_error(c.model, c.steps_per_year, nodes));
        std::ostringstream table;
        for (auto const* errors : {&time, &space})
        {
            table << (errors == &time ? "\nerrors in time:" : "\nerrors in space:");
            for (double e : *errors)
                table << " " << e;
            auto const orders = observed_orders(*errors);
            table << ", orders:";
            for (double o : orders)
                table << " " << o;
            for (size_t r = errors == &time ? c.settled : 0; r < orders.size(); ++r)
                EXPECT_GE(orders[r], 1.9) << c.model.decays.size() << " factors, row " << r << table.str();
        }
        EXPECT_LT(std::fabs(space.back()), c.tolerance) << table.str();
    }
}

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
