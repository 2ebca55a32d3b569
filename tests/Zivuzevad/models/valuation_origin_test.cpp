#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/math/distributions/normal.hpp>

#include "Core/error.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "hjm_test_support.h"

namespace quvira
{
using namespace hjm_test;

namespace
{
double years_of(datetime const& d)
{
    return (d - valuation) / 365.0;
}

// Parameter rows dated a year before the valuation date, on it, after it, and on both sides: the values
// are the same constants, so every table must be the Hull-White one from the valuation date.
std::vector<std::vector<datetime>> const parameter_grids = {dates({-1}), dates({0}), dates({0.5, 3}),
                                                            dates({-1, -0.5, 2})};
}  // namespace

TEST(model_markovian_hjm_origin, hull_white_from_the_valuation_date_whatever_the_parameter_dates)
{
    hull_white const hw{0.03, 0.02};
    auto const       probes = dates({-0.5, 0, 0.3, 1, 2.7, 6.5});
    for (auto const& grid : parameter_grids)
    {
        SCOPED_TRACE(years_of(grid.front()));
        auto const                parameter = constant_parameter({hw.k}, {hw.s}, 0.0, grid);
        model_markovian_hjm const calibration(*parameter, valuation, {}, true, {});
        model_markovian_hjm const simulation(*parameter, valuation, dates({0, 0.5, 1, 3}), false, {});
        EXPECT_EQ(calibration.model_dates().front(), valuation);
        for (auto const* model : {&calibration, &simulation})
            for (auto const& t : probes)
            {
                double const   y = std::max(years_of(t), 0.0);
                vector<double> D, I, drift(1);
                matrix<double> C;
                model->decay(t, model->date_offset(t), D);
                model->integral_decay(t, I);
                model->states_variable_covariance(t, C);
                model->state_drift(t, drift);
                EXPECT_NEAR(D[0], hw.decay(y), 1e-15) << y;
                EXPECT_NEAR(I[0], hw.integral(y), 1e-14) << y;
                EXPECT_NEAR(C(0, 0), hw.variance(y), 1e-16) << y;
                EXPECT_NEAR(drift[0], hw.drift(y), 1e-16) << y;
            }
        for (size_t r = 1; r < 4; ++r)
        {
            double const y0 = years_of(dates({0, 0.5, 1, 3})[r - 1]), y1 = years_of(dates({0, 0.5, 1, 3})[r]);
            EXPECT_NEAR(simulation.incremental_volatility_sv()(r, 0), std::sqrt(hw.variance(y1) - hw.variance(y0)),
                        1e-15);
            double const mm = std::sqrt(hw.mm_variance(y1) - hw.mm_variance(y0));  // cancels for small speeds
            EXPECT_NEAR(simulation.incremental_volatility_mm()(r, 0), mm, 1e-12 * mm);
        }

        // Decomposition and conditional price at a t strictly between model dates.
        datetime const t = at(2.7), T = at(4.2);
        double const   yt = years_of(t), B = -std::expm1(-hw.k * (years_of(T) - yt)) / hw.k;
        matrix<double> loading(1, 1);
        calibration.decompose(loading, t, {T}, true);
        EXPECT_NEAR(loading(0, 0) * loading(0, 0), B * B * hw.variance(yt) * hw.decay(yt) * hw.decay(yt), 1e-16);
        for (auto const* model : {&calibration, &simulation})
        {
            matrix<double> states{{0.013, -0.02}};
            vector<double> out(2);
            model->conditional_price(states, t, T, out);
            double const u = hw.integral(years_of(T)) - hw.integral(yt);
            for (size_t p = 0; p < 2; ++p)
                EXPECT_NEAR(out[p],
                            -u * states(0, p) - 0.5 * u * hw.variance(yt) * (hw.integral(years_of(T)) + hw.integral(yt)),
                            1e-15);
        }
    }
}

// Model dates at 0, 3 and 5 years: the price from t = 2 years is the one from t itself, not from 0.
TEST(model_markovian_hjm_origin, conditional_price_is_exact_between_model_dates)
{
    auto const     parameter = constant_parameter({0.1, 0.5}, {0.01, 0.007}, -0.4, dates({3, 5}));
    datetime const t = at(2), T = at(4);
    matrix<double> states{{0.01, -0.03}, {0.02, 0.0}};
    for (bool calibration : {true, false})
    {
        model_markovian_hjm const between(*parameter, valuation, {}, calibration, {});
        model_markovian_hjm const on(*parameter, valuation, {}, calibration, {t});
        ASSERT_EQ(between.model_dates(), dates({0, 3, 5}));
        vector<double> expected(2), actual(2);
        on.conditional_price(states, t, T, expected);
        between.conditional_price(states, t, T, actual);
        for (size_t p = 0; p < 2; ++p)
            EXPECT_NEAR(actual[p], expected[p], 1e-15 * std::fabs(expected[p])) << calibration;
    }
}

// A one-year call on a two-year zero-coupon bond, priced by simulation against the Gaussian bond-option
// formula, with parameter rows dated before and after the valuation date.
TEST(model_markovian_hjm_origin, bond_option_by_monte_carlo_matches_the_gaussian_formula)
{
    hull_white const hw{0.03, 0.02};
    double const     r = 0.03, P1 = std::exp(-r), P2 = std::exp(-2 * r), strike = P2 / P1;
    double const     sigma_p = hw.s * (-std::expm1(-hw.k) / hw.k) * std::sqrt(-std::expm1(-2 * hw.k) / (2 * hw.k));
    double const     h       = std::log(P2 / (strike * P1)) / sigma_p + 0.5 * sigma_p;
    boost::math::normal const N;
    double const expected = P2 * cdf(N, h) - strike * P1 * cdf(N, h - sigma_p);

    size_t const paths = 100000;
    for (auto const& grid : {dates({-1}), dates({0.5, 3})})
    {
        auto const                parameter = constant_parameter({hw.k}, {hw.s}, 0.0, grid);
        std::vector<double> months;
        for (int m = 0; m <= 12; ++m)
            months.push_back(m / 12.0);
        model_markovian_hjm const model(*parameter, valuation, dates(months), false, {});
        matrix<double>            states(2, paths, 0.0), previous;
        std::mt19937_64           engine(20261216);
        for (size_t k = 1; k <= 12; ++k)
            model.propagate(change_of_measure(), k, correlated_normals(parameter->correlation(), paths, engine),
                            previous, states);
        vector<double> log_price(paths);
        model.conditional_price(states, at(1), at(2), log_price);
        double sum = 0, square = 0;
        for (size_t p = 0; p < paths; ++p)
        {
            double const payoff = P1 * std::exp(-states(1, p)) * std::max(strike * std::exp(log_price[p]) - strike, 0.0);
            sum += payoff;
            square += payoff * payoff;
        }
        double const mean = sum / paths, error = std::sqrt((square / paths - mean * mean) / paths);
        EXPECT_NEAR(mean, expected, 3 * error) << years_of(grid.front());
    }
}

namespace
{
template <typename Action>
void expect_refused(Action&& action, char const* function, char const* fragment)
{
    try
    {
        action();
        ADD_FAILURE() << "no Error; expected one containing: " << fragment;
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), function);
        EXPECT_EQ(e.file(), "Zivuzevad/models/model_markovian_hjm");
        EXPECT_NE(e.message().find(fragment), std::string::npos) << e.message();
    }
}

matrix<double> unit(size_t F)
{
    matrix<double> c(F, F, 0.0);
    for (size_t i = 0; i < F; ++i)
        c(i, i) = 1.0;
    return c;
}
}  // namespace

TEST(model_markovian_hjm_origin, dates_before_the_valuation_date_are_refused)
{
    auto const     parameter = constant_parameter({0.1}, {0.01});
    datetime const nan(std::numeric_limits<double>::quiet_NaN());
    model_markovian_hjm const model(*parameter, valuation, {}, true, {});
    matrix<double>            states(1, 1, 0.0);
    vector<double>            out(1);
    expect_refused([&] { model_markovian_hjm(*parameter, valuation, dates({-1, 1}), false, {}); }, "initialize",
                   "simulation date 0");
    expect_refused([&] { model_markovian_hjm(*parameter, valuation, {}, true, dates({1, -0.5})); }, "initialize",
                   "extra date 1");
    expect_refused([&] { model_markovian_hjm(*parameter, nan, {}, true, {}); }, "initialize",
                   "the valuation date is nan");
    expect_refused([&] { model.conditional_price(states, at(-0.5), at(1), out); }, "conditional_price",
                   "before the valuation date");
}

TEST(model_markovian_hjm_origin, values_the_tables_cannot_use_are_refused_when_built_and_in_fill)
{
    double const nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    auto const   with = [](matrix<double> decays, matrix<double> volatilities, matrix<double> correlation) {
        return parameter_markovian_hjm(decays, volatilities, correlation, {valuation}, {valuation},
                                       std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    };
    matrix<double> asymmetric = unit(2), diagonal = unit(2), outside = unit(2), indefinite(3, 3, -0.6);
    asymmetric(1, 0)          = 0.3;
    diagonal(1, 1)            = 4.0;
    outside(0, 1) = outside(1, 0) = 1.5;
    for (size_t i = 0; i < 3; ++i)
        indefinite(i, i) = 1.0;
    struct bad_case
    {
        parameter_markovian_hjm parameter;
        char const*             fragment;
    };
    bad_case const cases[] = {
        {with(matrix<double>{{nan}}, matrix<double>{{0.01}}, unit(1)), "decay (0, 0) is nan"},
        {with(matrix<double>{{0.1, 0.2}}, matrix<double>{{0.01, inf}}, unit(2)), "volatility (0, 1) is inf"},
        {with(matrix<double>{{0.1, 0.2}}, matrix<double>{{0.01, 0.01}}, asymmetric), "not symmetric"},
        {with(matrix<double>{{0.1, 0.2}}, matrix<double>{{0.01, 0.01}}, diagonal), "diagonal entry 1 is 4"},
        {with(matrix<double>{{0.1, 0.2}}, matrix<double>{{0.01, 0.01}}, outside), "outside [-1, 1]"},
        {with(matrix<double>{{0.1, 0.2, 0.3}}, matrix<double>{{0.01, 0.01, 0.01}}, indefinite),
         "not positive semi-definite"},
    };
    for (auto const& c : cases)
        expect_refused([&] { model_markovian_hjm(c.parameter, valuation, dates({0, 1}), false, {}); }, "fill",
                       c.fragment);

    // Values written in place after construction are checked by the next fill().
    auto                parameter = constant_parameter({0.1, 0.2, 0.3}, {0.01, 0.01, 0.01}, 0.2);
    model_markovian_hjm model(*parameter, valuation, {}, true, {});
    std::vector<double> state(parameter->state_parameters_size());
    parameter->get_state_parameters(state.data());
    std::fill(state.end() - 3, state.end(), -0.6);
    parameter->set_state_parameters(state.data());
    expect_refused([&] { model.fill(); }, "fill", "not positive semi-definite");
    state[0] = nan;
    std::fill(state.end() - 3, state.end(), 0.2);
    parameter->set_state_parameters(state.data());
    expect_refused([&] { model.fill(); }, "fill", "decay (0, 0) is nan");
}
}  // namespace quvira
