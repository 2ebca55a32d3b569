#include <gtest/gtest.h>

#include <cmath>

#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Market/flat_discount_curve.h"
#include "hjm_pde_support.h"

namespace quvira
{
using namespace hjm_test;
using namespace pde_test;

namespace
{
double const rate = 0.03;

double normal_cdf(double x)
{
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// A PDE problem on the HJM model whose simulation dates are the time grid's, as the hook needs.
struct hjm_problem
{
    std::unique_ptr<parameter_markovian_hjm> parameter;
    std::shared_ptr<time_grid const>         grid;
    std::unique_ptr<model_markovian_hjm>     model;
    grids_t                                  axes;
    sets_t                                   sets;
    std::shared_ptr<pde_scheme>              scheme;

    // One axis per factor, nodes points over +-6 standard deviations of the factor's state at the end;
    // with `width` > 0 concentrated around 0 on that scale.
    hjm_problem(std::vector<double> const& decays, std::vector<double> const& volatilities, double rho,
                std::vector<double> const& event_years, double steps_per_year, size_t nodes,
                time_grid_direction_type direction = TIME_GRID_BACKWARD, bool rannacher = true,
                pde_scheme_type type = DOUGLAS_ADI, double width = 0.0)
        : parameter(constant_parameter(decays, volatilities, rho))
    {
        time_grid_config const config(TIME_GRID_UNIFORM, direction, false, 365.0 / steps_per_year, 0, 0.0);
        grid  = std::make_shared<time_grid const>(config, valuation, at(event_years.back()), dates(event_years),
                                                 std::vector<datetime>{});
        model = std::make_unique<model_markovian_hjm>(*parameter, valuation, grid->dates(), false,
                                                      std::vector<datetime>{});
        std::vector<size_t> dimensions;
        for (size_t i = 0; i < decays.size(); ++i)
        {
            double const sd = 6.0 * std::sqrt(hull_white{decays[i], volatilities[i]}.variance(event_years.back()));
            axes.push_back(std::make_shared<space_grid const>(width > 0.0 ? space_grid::concentrated(nodes, -sd, sd, 0.0, width)
                                                                          : space_grid::uniform(nodes, -sd, sd)));
            dimensions.insert(dimensions.begin(), nodes);
        }
        for (size_t i = 0; i < decays.size(); ++i)
            sets.push_back(std::make_shared<pde_model_coefficients const>(dimensions, false));
        matrix<double> correlation(decays.size(), decays.size(), rho);
        for (size_t i = 0; i < decays.size(); ++i)
            correlation(i, i) = 1.0;
        scheme = pde_scheme::create_scheme(grid, axes, sets, {}, {}, type, rannacher, correlation);
    }

    size_t centre() const
    {
        size_t p = 0, stride = 1;
        for (auto const& a : axes)
        {
            p += stride * (a->size() / 2);
            stride *= a->size();
        }
        return p;
    }

    // Backward values of `product` (results one after the other) at the valuation date.
    pde_storage solve(instrument const& product, instrument::market_data_list const& market = {}, double theta = 0.5)
    {
        std::vector<size_t> shape;
        for (auto const& a : axes)
            shape.insert(shape.begin(), a->size());
        if (product.number_of_results() > 1)
            shape.insert(shape.begin(), product.number_of_results());
        pde_storage storage(1, product.number_of_results(), shape);
        solve_backward(*scheme, *grid, storage, sets, *model, *parameter, axes, product, market, theta);
        return storage;
    }
};

std::shared_ptr<market_data const> flat_curve()
{
    return std::make_shared<flat_discount_curve const>(valuation, rate, std::make_shared<day_count_convention const>());
}

// Hull-White price of a European option on the zero-coupon bond (T1, T2) on a flat curve.
double hull_white_option(hull_white const& hw, double T1, double T2, double strike, bool call)
{
    double const P1 = std::exp(-rate * T1), P2 = std::exp(-rate * T2);
    double const B  = -std::expm1(-hw.k * (T2 - T1)) / hw.k;
    double const v  = hw.s * B * std::sqrt(-std::expm1(-2 * hw.k * T1) / (2 * hw.k));
    double const h  = std::log(P2 / (P1 * strike)) / v + 0.5 * v;
    double const w  = call ? 1.0 : -1.0;
    return w * (P2 * normal_cdf(w * h) - strike * P1 * normal_cdf(w * (h - v)));
}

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
// the valuation node their sum at maturity is the backward bond value there, to rounding.
TEST(pde_scheme_hjm, forward_state_prices_are_dual_to_the_backward_values)
{
    hjm_problem backward({0.2}, {0.015}, 0.0, {2, 5}, 10, 101, TIME_GRID_BACKWARD, false);
    hjm_problem forward({0.2}, {0.015}, 0.0, {2, 5}, 10, 101, TIME_GRID_FORWARD, false);
    pde_storage bond = backward.solve(zero_coupon_bond(at(5)));

    pde_storage density(1, 1, {101});
    density.result()[forward.centre()] = 1.0;
    pde_scheme::coefficient_pairs pairs = {{forward.sets[0], forward.sets[0]}};
    for (size_t i = 0; i + 1 < forward.grid->size(); ++i)
    {
        forward.scheme->prepare(i);
        ASSERT_LT(forward.scheme->from(), forward.scheme->to());
        hjm_coefficients(*forward.model, *forward.parameter, forward.axes, forward.sets, forward.scheme->from(),
                         forward.scheme->to());
        forward.scheme->advance(&density, pairs, 0.5);
    }
    double sum = 0.0;
    for (double q : density.result())
        sum += q;
    EXPECT_NEAR(sum, bond.result()[backward.centre()], 1e-14);
    EXPECT_NEAR(sum, 1.0, 1e-5);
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
