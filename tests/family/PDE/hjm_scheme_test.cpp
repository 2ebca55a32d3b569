#include <gtest/gtest.h>

#include <cmath>

#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "hjm_pde_support.h"

namespace quvira
{
using namespace hjm_test;
using namespace pde_test;

namespace
{
double const rate = flat_rate;

// Relative error of the PDE price of the option on the bond (1y, 3y) whose exercise boundary lies on
// node `node` of the axis counted from the centre (that is how the strike is chosen: from the hook's
// conditional bond price at expiry), so that the payoff's kink costs no accuracy.
double option_error(hull_white const& hw, double steps_per_year, size_t nodes, bool call, int node,
                    bool rannacher = true)
{
    hjm_problem problem({hw.k}, {hw.s}, 0.0, {1, 3}, steps_per_year, nodes, TIME_GRID_BACKWARD, rannacher,
                        DOUGLAS_ADI, std::sqrt(hw.variance(1)));
    std::vector<double> price(nodes);
    problem.model->conditional_price(price.data(), problem.axes.data(), at(1), at(3));
    double const strike = std::exp(-2 * rate + price[problem.centre() + node]);

    zero_coupon_bond_option option(at(1), at(3), strike, call, 100.0);
    pde_storage const       values = problem.solve(option, {flat_curve()});
    double const pde = std::exp(-rate) * values.result()[values.result().size() / 2 + problem.centre()];
    return pde / (100.0 * hull_white_option(hw, 1, 3, strike, call)) - 1.0;
}
}  // namespace

// The bond reprices the curve at the valuation node and, on the inner nodes, equals the hook's own
// conditional price.
TEST(pde_scheme_hjm, one_factor_bond_is_the_conditional_price)
{
    hjm_problem      problem({0.1}, {0.01}, 0.0, {10}, 20, 201);
    zero_coupon_bond bond(at(10));
    pde_storage      values = problem.solve(bond);
    EXPECT_NEAR(values.result()[problem.centre()], 1.0, 1e-5);

    std::vector<double> price(201);
    problem.model->conditional_price(price.data(), problem.axes.data(), at(0), at(10));
    for (size_t p = 70; p <= 130; ++p)
        EXPECT_NEAR(values.result()[p] / std::exp(price[p]), 1.0, 1e-5) << p;
}

TEST(pde_scheme_hjm, option_on_bond_matches_hull_white)
{
    hull_white const hw{0.1, 0.012};
    for (bool call : {true, false})
        for (int node : {0, -12, 20})
            EXPECT_NEAR(option_error(hw, 50, 601, call, node), 0.0, 1e-4) << call << " " << node;
}

// Halving the step in time and space quarters the error; without the Rannacher start the kink of the
// payoff spoils the coarse solve.
TEST(pde_scheme_hjm, second_order_in_time_and_space)
{
    hull_white const hw{0.1, 0.012};
    double const     e1 = option_error(hw, 4, 41, true, 2), e2 = option_error(hw, 8, 81, true, 4),
                 e3 = option_error(hw, 16, 161, true, 8);
    EXPECT_NEAR(e1 / e2, 4.0, 0.4) << e1 << " " << e2;
    EXPECT_NEAR(e2 / e3, 4.0, 0.4) << e2 << " " << e3;
    EXPECT_GT(std::fabs(option_error(hw, 16, 161, true, 0, false)), 5.0 * std::fabs(option_error(hw, 16, 161, true, 0)));
}

// Forward, the scheme carries state prices with the transpose of the backward step: from a unit mass at
// the valuation node their sum at maturity is the backward bond value there, to rounding, on one axis and
// on two correlated ones.
TEST(pde_scheme_hjm, forward_state_prices_are_dual_to_the_backward_values)
{
    struct
    {
        std::vector<double> decays, volatilities;
        size_t              nodes;
    } const cases[] = {{{0.2}, {0.015}, 101}, {{0.2, 0.7}, {0.015, 0.01}, 41}};
    for (auto const& c : cases)
    {
        hjm_problem backward(c.decays, c.volatilities, -0.4, {2, 5}, 10, c.nodes, TIME_GRID_BACKWARD, false);
        hjm_problem forward(c.decays, c.volatilities, -0.4, {2, 5}, 10, c.nodes, TIME_GRID_FORWARD, false);
        pde_storage bond = backward.solve(zero_coupon_bond(at(5)));

        std::vector<size_t> shape(c.decays.size(), c.nodes);
        pde_storage         density(1, 1, shape);
        density.result()[forward.centre()] = 1.0;
        pde_scheme::coefficient_pairs pairs;
        for (auto const& set : forward.sets)
            pairs.emplace_back(set, set);
        for (size_t i = 0; i + 1 < forward.grid->size(); ++i)
        {
            forward.scheme->prepare(i);
            ASSERT_LT(forward.scheme->from(), forward.scheme->to());
            forward.model->coefficients(forward.sets.data(), forward.axes.data(), forward.scheme->from(),
                                        forward.scheme->to());
            forward.scheme->advance(&density, pairs, 0.5);
        }
        double sum = 0.0;
        for (double q : density.result())
            sum += q;
        EXPECT_NEAR(sum, bond.result()[backward.centre()], 1e-14) << c.decays.size();
        EXPECT_NEAR(sum, 1.0, 1e-4) << c.decays.size();
    }
}

// Two correlated factors on a two-axis grid: the bond reprices the curve and matches the hook's
// conditional price off the centre, with either splitting and either sign of the correlation.
TEST(pde_scheme_hjm, two_factor_bond_with_correlated_factors)
{
    for (auto [type, rho] : {std::pair{DOUGLAS_ADI, -0.7}, std::pair{CRAIG_SNEYD_ADI, 0.5}})
    {
        hjm_problem problem({0.05, 0.6}, {0.01, 0.012}, rho, {5}, 20, 81, TIME_GRID_BACKWARD, true, type);
        pde_storage values = problem.solve(zero_coupon_bond(at(5)));
        EXPECT_NEAR(values.result()[problem.centre()], 1.0, 1e-4) << type << " " << rho;
        for (auto [j0, j1] : {std::pair<size_t, size_t>{33, 40}, {46, 36}, {40, 48}})
        {
            grids_t const point = {std::make_shared<space_grid const>(std::vector<double>{problem.axes[0]->axis()[j0]}),
                                   std::make_shared<space_grid const>(std::vector<double>{problem.axes[1]->axis()[j1]})};
            double        price = 0.0;
            problem.model->conditional_price(&price, point.data(), at(0), at(5));
            EXPECT_NEAR(values.result()[j1 * 81 + j0] / std::exp(price), 1.0, 1e-4) << type << " " << rho;
        }
    }
}
}  // namespace quvira
