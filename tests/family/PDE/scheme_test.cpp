#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "PDE/pde_model_coefficients.h"
#include "PDE/pde_scheme.h"
#include "PDE/pde_storage.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "family/Util/expect_error.h"

namespace quvira
{
using testing::expect_error;

namespace
{
datetime const t0{45000.0};
double const   D = 0.1;  // diffusion of every step, on nodes 0, 0.5, 1

using axes_t = std::vector<std::shared_ptr<space_grid const>>;
using sets_t = std::vector<std::shared_ptr<pde_model_coefficients const>>;

std::shared_ptr<time_grid const> six_days(time_grid_direction_type direction)
{
    return std::make_shared<time_grid const>(time_grid_config(TIME_GRID_UNIFORM, direction, false, 1.0, 0, 0.0), t0,
                                             t0 + 6.0, std::vector<datetime>{t0 + 3.0}, std::vector<datetime>{});
}

axes_t line(size_t n = 3)
{
    return {std::make_shared<space_grid const>(space_grid::uniform(n, 0.0, 1.0))};
}
}  // namespace

// With diffusion alone on three nodes the middle one evolves by itself (the edges have no second
// derivative, and forward it gives mass to them but takes none): Crank-Nicolson scales it by
// (1 - 4D)/(1 + 4D), a Rannacher step's two implicit half steps by 1/(1 + 4D)^2. Which steps are which
// follows the events (days 0, 3, 6) in the walk's direction; both results of the storage are stepped alike.
TEST(pde_scheme_steps, rannacher_steps_follow_the_kinks_in_the_walks_direction)
{
    double const cn = (1 - 4 * D) / (1 + 4 * D), rannacher = 1 / ((1 + 4 * D) * (1 + 4 * D));
    struct
    {
        time_grid_direction_type direction;
        bool                     on;
        std::vector<size_t>      sizes;
        std::vector<bool>        flags;
        char const*              pattern;  // per step in walk order: R(annacher) or C(rank-Nicolson)
    } const cases[] = {
        {TIME_GRID_BACKWARD, true, {}, {}, "RRCRRC"},     {TIME_GRID_BACKWARD, true, {}, {false}, "RRCCCC"},
        {TIME_GRID_BACKWARD, true, {1}, {}, "RCCRCC"},    {TIME_GRID_BACKWARD, false, {3}, {}, "CCCCCC"},
        {TIME_GRID_FORWARD, true, {}, {}, "RRCRRC"},      {TIME_GRID_FORWARD, true, {3}, {false}, "RRRCCC"},
    };
    for (auto const& c : cases)
    {
        auto const grid = six_days(c.direction);
        sets_t     sets = {std::make_shared<pde_model_coefficients const>(std::vector<size_t>{3}, false)};
        sets[0]->diffusion().fill(D);
        auto const  scheme = pde_scheme::create_scheme(grid, line(), sets, c.sizes, c.flags, DOUGLAS_ADI, c.on,
                                                       matrix<double>{});
        pde_storage storage(1, 2, {2, 3});
        storage.result()[1] = 1.0;
        storage.result()[4] = 2.0;
        bool const forward = c.direction == TIME_GRID_FORWARD;
        for (size_t k = 0; k < 6; ++k)
        {
            size_t const i = forward ? k : 6 - k;
            scheme->prepare(i);
            EXPECT_EQ(scheme->from(), grid->date(i));
            EXPECT_EQ(scheme->to(), grid->date(forward ? i + 1 : i - 1));
            double const before = storage.result()[1];
            scheme->advance(&storage, {{sets[0], sets[0]}}, 0.5);
            double const factor = c.pattern[k] == 'R' ? rannacher : cn;
            EXPECT_NEAR(storage.result()[1], before * factor, 1e-15) << c.pattern << k;
            EXPECT_NEAR(storage.result()[4], 2 * before * factor, 1e-15) << c.pattern << k;
        }
    }

    // The value is theta: 1 is the implicit step. On one axis a pure reaction R grows by exp(R) exactly,
    // whatever the step.
    auto const grid = six_days(TIME_GRID_BACKWARD);
    sets_t     sets = {std::make_shared<pde_model_coefficients const>(3)};
    sets[0]->diffusion().fill(D);
    auto        scheme = pde_scheme::create_scheme(grid, line(), sets, {}, {}, DOUGLAS_ADI, true, matrix<double>{});
    pde_storage storage(1, 1, {3});
    storage.result()[1] = 1.0;
    scheme->prepare(4);
    scheme->advance(&storage, {{sets[0], sets[0]}}, 1.0);
    EXPECT_NEAR(storage.result()[1], 1 / (1 + 8 * D), 1e-15);
    sets[0]->diffusion().fill(0.0);
    sets[0]->reaction().fill(-0.3);
    storage.result().fill(1.0);
    for (size_t i : {6, 3})  // a Rannacher step and a Crank-Nicolson step
    {
        scheme->prepare(i);
        scheme->advance(&storage, {{sets[0], sets[0]}}, 0.5);
    }
    EXPECT_NEAR(storage.result()[2], std::exp(-0.6), 1e-15);
}

TEST(pde_scheme_steps, bad_arguments_fail_clearly)
{
    auto const grid = six_days(TIME_GRID_BACKWARD);
    sets_t     one  = {std::make_shared<pde_model_coefficients const>(3)};
    sets_t     two  = {std::make_shared<pde_model_coefficients const>(9), std::make_shared<pde_model_coefficients const>(9)};
    axes_t     pair = {line()[0], line()[0]};
    matrix<double> const none;
    auto const create = [&](std::shared_ptr<time_grid const> g, axes_t const& axes, sets_t const& sets,
                            matrix<double> const& rho = matrix<double>{}, std::vector<size_t> const& sizes = {}) {
        return pde_scheme::create_scheme(g, axes, sets, sizes, {}, DOUGLAS_ADI, true, rho);
    };
    expect_error([&] { create(nullptr, line(), one); }, "create_scheme", "no time grid given");
    expect_error([&] { create(grid, line(2), one); }, "create_scheme", "space grid 0 has 2 points; 3 or more needed");
    expect_error([&] { create(grid, {std::make_shared<space_grid const>(std::vector<double>{0, 1, 1})}, one); },
                 "create_scheme", "not finite and strictly increasing at point 2");
    expect_error(
        [&] {
            pde_scheme::create_scheme(six_days(TIME_GRID_FORWARD), pair, two, {}, {}, CRAIG_SNEYD_ADI, true,
                                      matrix<double>{{1.0, 0.3}, {0.3, 1.0}});
        },
        "create_scheme", "forward stepping on several correlated axes takes the Douglas splitting");
    expect_error([&] { create(grid, pair, two, matrix<double>{{1.0}}); }, "create_scheme", "correlation is 1 x 1 for 2 axes");
    expect_error([&] { create(grid, line(), one, none, {1, 2}); }, "create_scheme", "at most one entry each");
    expect_error([&] { create(grid, line(), {std::make_shared<pde_model_coefficients const>(4)}); }, "create_scheme",
                 "coefficients of axis 0 hold 4 values where the grid has 3 nodes");

    auto        scheme = create(grid, line(), one);
    pde_storage storage(1, 1, {3});
    expect_error([&] { scheme->advance(&storage, {{one[0], one[0]}}, 0.5); }, "advance", "advance before prepare");
    expect_error([&] { scheme->prepare(0); }, "prepare", "no interval starts at grid index 0 of 7 dates going backward");
    scheme->prepare(6);
    expect_error([&] { scheme->advance(nullptr, {{one[0], one[0]}}, 0.5); }, "advance", "no storage given");
    expect_error([&] { scheme->advance(&storage, {{one[0], one[0]}}, 1.5); }, "advance", "theta must lie in [0, 1], got 1.5");
    pde_storage odd(1, 1, {4});
    expect_error([&] { scheme->advance(&odd, {{one[0], one[0]}}, 0.5); }, "advance", "not a multiple of the 3 grid nodes");
    expect_error([&] { scheme->advance(&storage, {}, 0.5); }, "advance", "0 coefficient pairs for 1 axes");
    expect_error([&] { scheme->advance(&storage, {{one[0], nullptr}}, 0.5); }, "advance", "coefficients of axis 0 are missing");
}

// The axes' correlation keeps the HJM model's rules (its factors are often the axes): unit diagonal,
// entries in [-1, 1], symmetric and positive semi-definite, each to rounding.
TEST(pde_scheme_steps, a_correlation_that_is_not_one_is_refused)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct
    {
        matrix<double> rho;
        char const*    fragment;  // empty: accepted
    } const cases[] = {
        {{{1.0, 0.3}, {0.2, 1.0}}, "the correlation is not symmetric: (1, 0) is 0.2 but (0, 1) is 0.3"},
        {{{1.0, 0.9, -0.9}, {0.9, 1.0, 0.9}, {-0.9, 0.9, 1.0}}, "not positive semi-definite: its smallest eigenvalue is -0.8"},
        {{{1.0, 0.5, 0.2}, {0.5, 0.9, 0.1}, {0.2, 0.1, 1.0}}, "diagonal entry 1 is 0.9, not 1"},
        {{{1.0, 0.5, 1.5}, {0.5, 1.0, 0.1}, {1.5, 0.1, 1.0}}, "the correlation (2, 0) is 1.5, outside [-1, 1]"},
        {{{1.0, nan, 0.2}, {nan, 1.0, 0.1}, {0.2, 0.1, 1.0}}, "the correlation (1, 0) is nan, outside [-1, 1]"},
        {{{1.0, 0.5 + 1e-13, 0.2}, {0.5, 1.0, 0.1}, {0.2, 0.1, 1.0}}, ""},
    };
    for (auto const& c : cases)
    {
        size_t const n = c.rho.rows(), nodes = static_cast<size_t>(std::pow(3, n));
        axes_t const axes(n, line()[0]);
        sets_t       sets;
        for (size_t a = 0; a < n; ++a)
            sets.push_back(std::make_shared<pde_model_coefficients const>(nodes));
        auto const create = [&] {
            return pde_scheme::create_scheme(six_days(TIME_GRID_BACKWARD), axes, sets, {}, {}, DOUGLAS_ADI, true, c.rho);
        };
        if (*c.fragment == '\0')
            EXPECT_NE(create(), nullptr);
        else
            expect_error(create, "create_scheme", c.fragment);
    }
}
}  // namespace quvira
