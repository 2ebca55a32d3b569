#include <gtest/gtest.h>

#include <cmath>

#include "Core/error.h"
#include "hjm_test_support.h"

namespace quvira
{
using namespace hjm_test;

namespace
{
// Everything the model says about a date t and a list of maturities after it.
std::vector<double> describe(model_markovian_hjm const& model, datetime const& t, std::vector<datetime> const& later)
{
    size_t const        F = model.number_of_factors();
    std::vector<double> out;
    vector<double>      v;
    model.decay(t, model.date_offset(t), v);
    out.insert(out.end(), v.begin(), v.end());
    model.integral_decay(t, v);
    out.insert(out.end(), v.begin(), v.end());
    vector<double> drift(F);
    model.state_drift(t, drift);
    out.insert(out.end(), drift.begin(), drift.end());
    matrix<double> c;
    model.states_variable_covariance(t, c);
    out.insert(out.end(), c.begin(), c.end());
    matrix<double> loadings(later.size(), F);
    model.decompose(loadings, t, later, true);
    out.insert(out.end(), loadings.begin(), loadings.end());
    return out;
}

void expect_close(std::vector<double> const& actual, std::vector<double> const& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1e-3 + std::fabs(expected[i]))) << i;
}
}  // namespace

// Beyond the last model date the last parameter rows hold; before the first, the first row's values.
TEST(model_markovian_hjm_boundaries, dates_outside_the_model_dates_hold_the_edge_rows)
{
    auto const parameter = constant_parameter({0.08, 0.5}, {0.01, 0.007}, 0.3, dates({0, 1}));
    model_markovian_hjm const short_grid(*parameter, valuation, {}, true, {});
    model_markovian_hjm const long_grid(*parameter, valuation, {}, true, dates({5, 12, 20, 30}));
    for (double y : {3.0, 15.0, 25.0})
        // Loadings far out take differences of nearly equal integral decays: rounding, not rows, differs.
        expect_close(describe(short_grid, at(y), dates({y + 1, y + 7})), describe(long_grid, at(y), dates({y + 1, y + 7})),
                     1e-10);

    auto const before = describe(short_grid, at(-2), dates({1, 40}));
    EXPECT_EQ(std::vector<double>(before.begin(), before.begin() + 6), std::vector<double>({1, 1, 0, 0, 0, 0}));
}

// In simulation mode the slices of model dates that are not simulation dates (all of them when there
// are none) hold the covariance at their date, as in calibration mode (one factor: the simulation
// slices are exact too).
TEST(model_markovian_hjm_boundaries, covariance_between_simulation_dates_is_not_dropped)
{
    auto const parameter = constant_parameter({0.4}, {0.02}, 0.0, dates({0, 0.5, 1.5, 3.5}));
    model_markovian_hjm const calibration(*parameter, valuation, {}, true, dates({1, 2, 4}));
    struct lists
    {
        std::vector<datetime> simulation, extra;
    };
    for (auto const& [simulation, extra] : {lists{dates({1, 2, 4}), {}}, lists{dates({0, 1, 2, 4}), {}},
                                            lists{{}, dates({1, 2, 4})}})
    {
        model_markovian_hjm const model(*parameter, valuation, simulation, false, extra);
        ASSERT_EQ(model.model_dates(), calibration.model_dates());
        for (auto const& t : model.model_dates())
            expect_close(describe(model, t, dates({5, 6})), describe(calibration, t, dates({5, 6})), 1e-14);

        matrix<double> const states{{0.01}, {0.0}};
        vector<double>       price(1), expected(1);
        model.conditional_price(states, at(1.5), at(5), price);
        calibration.conditional_price(states, at(1.5), at(5), expected);
        EXPECT_NEAR(price[0], expected[0], 1e-15);
    }
}

TEST(model_markovian_hjm_boundaries, covariance_that_is_not_positive_definite_is_refused)
{
    // The model refuses an impossible correlation, so an indefinite covariance comes in through the tables.
    auto const          parameter = constant_parameter({0.1, 0.2}, {0.01, 0.01}, 0.5);
    model_markovian_hjm model(*parameter, valuation, {}, true, dates({1}));
    std::vector<double> slices(model.state_parameters_size());
    model.get_state_parameters(slices.data());
    slices[slices.size() - 2] = 3.0 * slices.back();  // the slice at 1y: c(1,0) = 3 c(1,1)
    slices[slices.size() - 3] = slices[slices.size() - 2];
    model.set_state_parameters(slices.data());
    matrix<double> loadings(1, 2);
    try
    {
        model.decompose(loadings, at(1), dates({2}), true);
        FAIL() << "no error";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), "states_variable_cholesky");
        EXPECT_NE(e.message().find("not positive definite"), std::string::npos);
    }
    // A zero covariance (at the first model date) has zero loadings.
    model.decompose(loadings, valuation, dates({2}), false);
    EXPECT_EQ(std::vector<double>(loadings.begin(), loadings.end()), std::vector<double>({0.0, 0.0}));

    // A factor without volatility loads nothing; the others factor among themselves.
    auto const                quiet = constant_parameter({0.1, 0.2, 0.3}, {0.01, 0.0, 0.02}, 0.5);
    model_markovian_hjm const partial(*quiet, valuation, {}, true, dates({1}));
    matrix<double>            covariance, three(1, 3);
    partial.states_variable_covariance(at(1), covariance);
    partial.decompose(three, at(1), dates({2}), false);
    vector<double> I;
    partial.integral_decay(at(2), I);
    double const l00 = std::sqrt(covariance(0, 0)), l20 = covariance(2, 0) / l00;
    EXPECT_NEAR(three(0, 0), I[0] * l00 + I[2] * l20, 1e-16);
    EXPECT_EQ(three(0, 1), 0.0);
    EXPECT_NEAR(three(0, 2), I[2] * std::sqrt(covariance(2, 2) - l20 * l20), 1e-16);

    // One factor with a negative variance.
    auto const                one = constant_parameter({0.1}, {0.01});
    model_markovian_hjm       negative(*one, valuation, {}, true, dates({1}));
    std::vector<double>       tables(negative.state_parameters_size());
    negative.get_state_parameters(tables.data());
    tables.back() = -1e-4;
    negative.set_state_parameters(tables.data());
    matrix<double> single(1, 1);
    EXPECT_THROW(negative.decompose(single, at(1), dates({2}), false), Error);
}

TEST(model_markovian_hjm_boundaries, outputs_of_the_wrong_shape_are_errors)
{
    auto const                parameter = constant_parameter({0.1, 0.2}, {0.01, 0.01}, 0.2);
    model_markovian_hjm const model(*parameter, valuation, dates({0, 1}), false, {});
    matrix<double>            three_columns(2, 3), one_row(1, 2);
    EXPECT_THROW(model.decompose(three_columns, at(1), dates({2, 3}), true), Error);
    EXPECT_THROW(model.decompose(one_row, at(1), dates({2, 3}), true), Error);
    vector<double> three(3), one(1);
    EXPECT_THROW(model.integral_decay(at(1), three), Error);
    EXPECT_THROW(model.state_drift(at(1), one), Error);
    EXPECT_THROW(model.decay(at(1), 2, three), Error);
    matrix<double> const states(3, 4);
    vector<double>       prices(5);
    EXPECT_THROW(model.conditional_price(states, at(1), at(2), prices), Error);
}
}  // namespace quvira
