#include <gtest/gtest.h>

#include <cmath>

#include "Core/error.h"
#include "PDE/pde_model_coefficients.h"
#include "PDE/space_grid.h"
#include "hjm_test_support.h"

namespace quvira
{
using namespace hjm_test;

namespace
{
using grids_t        = std::vector<std::shared_ptr<space_grid const>>;
using coefficients_t = std::vector<std::shared_ptr<pde_model_coefficients const>>;

grids_t const grids = {std::make_shared<space_grid const>(std::vector<double>{-0.03, -0.01, 0.0, 0.02, 0.05}),
                       std::make_shared<space_grid const>(std::vector<double>{0.04, 0.01, 0.0, -0.02, -0.06})};

coefficients_t make_coefficients(size_t points)
{
    return {std::make_shared<pde_model_coefficients const>(points),
            std::make_shared<pde_model_coefficients const>(points)};
}

std::vector<double> values_of(tensor<double> const& t)
{
    return std::vector<double>(t.begin(), t.end());
}

// The grid price from t to each T not before it equals the path price at `states` (the grid's points as states).
void expect_grid_price_is_path_price(model_markovian_hjm const& model, datetime const& t, matrix<double> const& states,
                                     std::vector<datetime> const& maturities, double tolerance)
{
    size_t const N = grids[0]->size();
    for (auto const& T : maturities)
    {
        if (T < t)
            continue;
        std::vector<double> grid_price(N);
        vector<double>      path_price(N);
        model.conditional_price(grid_price.data(), grids.data(), t, T);
        model.conditional_price(states, t, T, path_price);
        for (size_t p = 0; p < N; ++p)
            EXPECT_NEAR(grid_price[p], path_price[p], tolerance) << t.to_string() << " " << T.to_string() << " " << p;
    }
}
}  // namespace

// One factor with piecewise decays on the dates 0, 1 and 1.5 years, its tables overwritten so that
// D = (1, 0.9, 0.8), I = (0, 1, 1.9), sv row 1 = 0.1 and the covariance 0.04 at 1 year and 0.05 at 1.5
// years; the parameters make the drift -0.01 at 1 year and -0.02 at 1.5 years. The step's rate terms
// are r_t = 0.9 * 0.04 * 1 = 0.036 and r_T = 0.8 * 0.05 * 1.9 = 0.076, each with its own date's covariance,
// and the step's variance is 0.05 - 0.04.
TEST(model_markovian_hjm_pde, worked_example)
{
    auto const                    grid = std::vector<datetime>{valuation, valuation + 365.0, valuation + 547.5};
    parameter_markovian_hjm const parameter(matrix<double>{{1.0}, {2.0}, {4.0}}, matrix<double>{{0.1}, {0.1}, {0.1}},
                                            matrix<double>{{1.0}}, grid, grid,
                                            std::make_shared<day_count_convention const>(), PIECEWISE_DECAY);
    model_markovian_hjm           model(parameter, valuation, grid, false, {});
    // decay, integral decay, sv, mm, covariance; three rows each.
    double const tables[] = {1, 0.9, 0.8, 0, 1.0, 1.9, 0, 0.1, 0.1, 0, 0, 0, 0, 0.04, 0.05};
    ASSERT_EQ(model.set_state_parameters(tables), 15u);
    vector<double> drift(1);
    model.state_drift(grid[1], drift);
    ASSERT_NEAR(drift[0], -0.01, 1e-17);
    model.state_drift(grid[2], drift);
    ASSERT_NEAR(drift[0], -0.02, 1e-17);

    grids_t const       axis = {std::make_shared<space_grid const>(std::vector<double>{-0.1, 0.0, 0.1})};
    std::vector<double> price(3);
    model.conditional_price(price.data(), axis.data(), grid[1], grid[2]);
    std::vector<double> const expected_price = {0.0468, -0.0432, -0.1332};
    coefficients_t coefficients = {std::make_shared<pde_model_coefficients const>(3)};
    model.coefficients(coefficients.data(), axis.data(), grid[1], grid[2]);
    std::vector<double> const expected_reaction = {0.02075, -0.02175, -0.06425};
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_NEAR(price[p], expected_price[p], 1e-15);
        EXPECT_NEAR(values_of(coefficients[0]->reaction())[p], expected_reaction[p], 1e-15);
    }
    EXPECT_EQ(values_of(coefficients[0]->convection()), std::vector<double>(3, 0.0));
    for (double d : values_of(coefficients[0]->diffusion()))
        EXPECT_NEAR(d, 0.005, 1e-18);
}

// Grid coordinates are states measured from the drift: at a model date t the PDE price at x equals the
// path price at states drift(t) + x.
TEST(model_markovian_hjm_pde, grid_price_is_the_path_price_at_drift_plus_coordinate)
{
    auto const parameter = constant_parameter({0.06, 0.45}, {0.009, 0.013}, -0.5, dates({0, 2}));
    auto const simulation = dates({0, 1, 2.5, 4});
    model_markovian_hjm const model(*parameter, valuation, simulation, false, {});
    size_t const              N = grids[0]->size();
    for (auto const& t : simulation)
    {
        vector<double> drift(2);
        model.state_drift(t, drift);
        matrix<double> states(3, N);
        for (size_t i = 0; i < 2; ++i)
            for (size_t p = 0; p < N; ++p)
                states(i, p) = drift[i] + grids[i]->axis()[p];
        expect_grid_price_is_path_price(model, t, states, {t, at(3), at(4), at(9)}, 1e-15);
    }
}

// The diffusion coefficient is half the states' variance gained over exactly the step asked for: the
// sv row of a simulation step, the sum of the steps' variances over a longer one, the same whether the
// simulation dates skip model dates or not.
TEST(model_markovian_hjm_pde, diffusion_is_the_variance_of_the_step)
{
    auto const parameter = constant_parameter({0.2, 0.7}, {0.011, 0.006}, 0.4, dates({0, 0.5, 1.5}));
    model_markovian_hjm const sparse(*parameter, valuation, dates({0, 1, 2}), false, {});
    model_markovian_hjm const dense(*parameter, valuation, dates({0, 0.5, 1, 1.5, 2}), false, {});
    ASSERT_EQ(sparse.model_dates(), dense.model_dates());

    size_t const        N = grids[0]->size();
    auto const          diffusion_of = [&](model_markovian_hjm const& model, datetime const& t, datetime const& T) {
        auto sets = make_coefficients(N);
        model.coefficients(sets.data(), grids.data(), t, T);
        EXPECT_EQ(values_of(sets[1]->convection()), std::vector<double>(N, 0.0));
        return std::vector<double>{sets[0]->diffusion()[0], sets[1]->diffusion()[0]};
    };
    auto const&         d = dense.model_dates();
    std::vector<double> total(2, 0.0);
    for (size_t m = 1; m < d.size(); ++m)
    {
        auto const step = diffusion_of(dense, d[m - 1], d[m]), skipping = diffusion_of(sparse, d[m - 1], d[m]);
        for (size_t i = 0; i < 2; ++i)
        {
            double const a = dense.incremental_volatility_sv()(m, i);
            EXPECT_NEAR(step[i], 0.5 * a * a, 1e-15 * a * a) << m << " " << i;
            EXPECT_NEAR(skipping[i], step[i], 1e-15 * a * a) << m << " " << i;
            total[i] += step[i];
        }
    }
    auto const whole = diffusion_of(sparse, d.front(), d.back());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(whole[i], total[i], 1e-15 * total[i]) << i;
}

TEST(model_markovian_hjm_pde, coefficients_of_a_zero_step_and_a_mismatched_reaction)
{
    auto const                parameter = constant_parameter({0.2, 0.7}, {0.011, 0.006}, 0.4);
    model_markovian_hjm const model(*parameter, valuation, dates({0, 1, 2}), false, {});
    size_t const              N = grids[0]->size();

    auto same = make_coefficients(N);
    model.coefficients(same.data(), grids.data(), at(1), at(1));
    for (auto const& c : same)
        for (double r : values_of(c->reaction()))
            EXPECT_EQ(std::fabs(r), 0.0);

    coefficients_t mismatched = {std::make_shared<pde_model_coefficients const>(N),
                                 std::make_shared<pde_model_coefficients const>(N + 1)};
    try
    {
        model.coefficients(mismatched.data(), grids.data(), at(1), at(2));
        FAIL() << "no error";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), "run");
        EXPECT_EQ(e.line(), 30);
        EXPECT_EQ(e.message(), "Expected expr.size() == rhs.size() to be true, but got false.  "
                               "expression has diferrent size 5 than destination 6");
    }
}
}  // namespace quvira

namespace quvira
{
using namespace hjm_test;

// Past a speed x time of 4 over the model dates the grid coordinates are y = D(t) (x - drift): the grid price
// at y is the path price at the states drift(t) + y / D(t). At 3.5 they stay the states.
TEST(model_markovian_hjm_pde, scaled_axes_price_as_the_paths_at_drift_plus_y_over_decay)
{
    auto const simulation = dates({0, 1, 2.5, 4, 5});
    auto const slower     = constant_parameter({0.3, 0.7}, {0.009, 0.013}, -0.5);
    EXPECT_FALSE(model_markovian_hjm(*slower, valuation, simulation, false, {}).pde_axes_scaled());
    // Uncorrelated: the paths' covariance on the simulation dates is then the model's own (correlated, its
    // cross terms are those of the simulation's steps).
    auto const                parameter = constant_parameter({0.3, 1.2}, {0.009, 0.013}, 0.0);
    model_markovian_hjm const model(*parameter, valuation, simulation, false, {});
    ASSERT_TRUE(model.pde_axes_scaled());
    EXPECT_FALSE(model_markovian_hjm(*parameter, valuation, simulation, true, {}).pde_axes_scaled());

    size_t const N = grids[0]->size();
    for (auto const& t : {at(0), at(1), at(2.5), at(3), at(5)})
    {
        vector<double> drift(2), decay(2);
        model.state_drift(t, drift);
        model.decay(t, model.date_offset(t), decay);
        matrix<double> states(3, N);
        for (size_t i = 0; i < 2; ++i)
            for (size_t p = 0; p < N; ++p)
                states(i, p) = drift[i] + grids[i]->axis()[p] / decay[i];
        expect_grid_price_is_path_price(model, t, states, {t, at(4), at(5), at(9)}, 1e-13);
    }
}

// On y a step of G2++ (speeds k, volatilities s, correlation rho) has per axis convection -k_i tau y_i, diffusion
// s_i^2 tau / 2 (the step's variance s_i^2 tau phi(-2 k_i tau) over phi(-2 k_i tau)) and reaction -tau (y_i + the
// mean at both ends of theta(t) = sum_ij rho_ij s_i s_j (1 - exp(-k_i t)) (1 - exp(-k_j t)) / (2 k_i k_j)), each
// axis carrying the whole of theta on its own points, whatever the speed x time (15 at 10 years here).
TEST(model_markovian_hjm_pde, scaled_coefficients_are_g2pps)
{
    std::vector<double> const k = {1.5, 0.3}, s = {0.01, 0.008};
    double const              rho       = -0.5;
    auto const                parameter = constant_parameter(k, s, rho);
    datetime const            t = at(5), T = at(5) + 7.0;
    model_markovian_hjm const model(*parameter, valuation, {valuation, t, T, at(10)}, false, {});
    ASSERT_TRUE(model.pde_axes_scaled());
    coefficients_t sets = make_coefficients(grids[0]->size());
    model.coefficients(sets.data(), grids.data(), t, T);
    double const tau   = 7.0 / 365.0;
    auto const   theta = [&](double years) {
        double sum = 0.0;
        for (size_t i = 0; i < 2; ++i)
            for (size_t j = 0; j < 2; ++j)
                sum += (i == j ? 1.0 : rho) * s[i] * s[j] * std::expm1(-k[i] * years) * std::expm1(-k[j] * years) /
                       (2 * k[i] * k[j]);
        return sum;
    };
    double const mean = 0.5 * (theta(5) + theta(5 + tau));
    for (size_t i = 0; i < 2; ++i)
        for (size_t p = 0; p < grids[i]->size(); ++p)
        {
            double const y = grids[i]->axis()[p];
            EXPECT_NEAR(sets[i]->convection()[p], -k[i] * tau * y, 1e-17) << i << " " << p;
            EXPECT_NEAR(sets[i]->diffusion()[p], 0.5 * s[i] * s[i] * tau, 1e-20) << i << " " << p;
            EXPECT_NEAR(sets[i]->reaction()[p], -tau * (mean + y), 1e-17) << i << " " << p;
        }
}

// Where the hooks cannot serve they say so: a step backwards on y, and (states) a covariance beyond the doubles.
TEST(model_markovian_hjm_pde, hooks_refuse_what_they_cannot_serve)
{
    auto const     expect_refused = [](auto&& call, char const* function, char const* words) {
        try
        {
            call();
            FAIL() << "no error";
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), function);
            EXPECT_EQ(e.file(), "Zivuzevad/models/model_markovian_hjm");
            EXPECT_NE(e.message().find(words), std::string::npos) << e.message();
        }
    };
    auto const                parameter = constant_parameter({1.5, 0.1}, {0.01, 0.01}, 0.3);
    model_markovian_hjm const scaled(*parameter, valuation, dates({0, 1, 5, 10}), false, {});
    coefficients_t            sets = make_coefficients(grids[0]->size());
    std::vector<double>       out(grids[0]->size());
    expect_refused([&] { scaled.coefficients(sets.data(), grids.data(), at(5), at(1)); }, "coefficients",
                   "on scaled axes a step runs from the valuation date on forward");
    expect_refused([&] { scaled.conditional_price(out.data(), grids.data(), at(5), at(1)); }, "conditional_price",
                   "on scaled axes the bond runs from the valuation date on forward");

    auto const                fast = constant_parameter({20.0}, {0.01});
    model_markovian_hjm const overflowing(*fast, valuation, {}, true, dates({0, 10, 20}));
    grids_t const             axis = {grids[0]};
    coefficients_t            one  = {std::make_shared<pde_model_coefficients const>(grids[0]->size())};
    expect_refused([&] { overflowing.coefficients(one.data(), axis.data(), at(20), at(20) + 1.0); }, "coefficients",
                   "are not finite: the state covariance overflows there");
}
}  // namespace quvira
