#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "cheyette_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace cheyette_test;
using hjm_test::at;

namespace
{
// Shifts 0.15 and -0.1 of the two factors' draws at every step.
change_of_measure shifted_measure(size_t steps)
{
    matrix<double> factors{{0.3}, {-0.2}};
    matrix<double> step(steps, 1, 0.5);
    return change_of_measure(std::move(factors), std::move(step));
}

// With a zero skew every factor runs at f = 1: the HJM model's step, path by path, draws and measure
// shift included.
TEST(model_cheyette_propagate, zero_skew_is_the_hjm_model_path_by_path)
{
    for (size_t n : {1u, 2u})
    {
        SCOPED_TRACE(n);
        std::vector<double> const decays{0.03, 0.25}, vols{0.01, 0.008};
        setup const s(std::vector<double>(decays.begin(), decays.begin() + n),
                      std::vector<double>(vols.begin(), vols.begin() + n), -0.6, {0.0}, {valuation}, 0.3,
                      quarterly(5));
        auto const                model = s.make();
        model_markovian_hjm const hjm(*s.hjm, valuation, s.dates, false, {});
        size_t const              paths = 64;
        change_of_measure const   measure = shifted_measure(s.dates.size());
        matrix<double>            states(model->number_of_states(), paths), previous;
        matrix<double>            hjm_states(n + 1, paths), hjm_previous;
        std::mt19937_64           engine(7);
        for (size_t k = 1; k < s.dates.size(); ++k)
        {
            matrix<double> const z = hjm_test::correlated_normals(s.hjm->correlation(), paths, engine);
            model->propagate(measure, k, z, previous, states);
            hjm.propagate(measure, k, z, hjm_previous, hjm_states);
        }
        for (size_t p = 0; p < paths; ++p)
        {
            for (size_t j = 0; j < n; ++j)
                EXPECT_NEAR(states(j, p), hjm_states(j, p), 1e-14);
            EXPECT_NEAR(states(model->discounting_index(), p), hjm_states(n, p), 1e-12);
        }
    }
}

// One factor, one path, two steps: the step's formulas written out, with the bound reached on the
// second step by a large negative draw (b > 0 clamps x at -k y - 1/b).
TEST(model_cheyette_propagate, one_factor_step_and_bound)
{
    double const b = 30.0, k = 0.4;
    setup const  s(std::vector<double>{0.03}, {0.01}, 0.0, {b}, {valuation}, k, hjm_test::yearly(2));
    auto const   model = s.make();
    auto const&  hjm   = *model->hjm_model();
    matrix<double> states(4, 1), previous;
    double         x = 0.0, y = 0.0, D = 0.0;
    for (size_t step : {1u, 2u})
    {
        double const Z  = step == 1 ? 0.7 : 40.0;
        double const sv = hjm.incremental_volatility_sv()(step, 0), mm = hjm.incremental_volatility_mm()(step, 0);
        double const G = hjm.integral_decay()(step, 0), G0 = hjm.integral_decay()(step - 1, 0);
        double const cap = std::exp(5.0 * std::sqrt(model->variance(at(step))));
        double const f   = std::min(std::abs(1.0 + b * (x + k * y)), cap);
        double const vol = sv * f, m = mm * f;
        double const y1  = y + vol * vol;
        double const free_x = x - vol * Z - vol * m;
        double const x1     = std::max(free_x, -k * y1 - 1.0 / b);
        if (step == 2)
        {
            EXPECT_LT(free_x, x1);
        }
        double const D1 = D + 0.5 * (m * m + G * G * y1 - G0 * G0 * y) + m * Z + G * x1 - G0 * x;

        matrix<double> const before = states;
        model->propagate(change_of_measure(), step, matrix<double>{{Z}}, previous, states);
        EXPECT_NEAR(states(0, 0), x1, 1e-16);
        EXPECT_NEAR(states(1, 0), y1, 1e-18);
        EXPECT_NEAR(states(2, 0), vol, 1e-16);
        EXPECT_NEAR(previous(2, 0), m, 1e-16);
        EXPECT_NEAR(states(3, 0), D1, 1e-15);
        for (size_t r : {0u, 1u, 3u})
            EXPECT_EQ(previous(r, 0), before(r, 0));
        x = x1, y = y1, D = D1;
    }
    EXPECT_NEAR(1.0 + b * (x + k * y), 0.0, 1e-14);  // on the bound the local-volatility factor vanishes
}

// Every step runs with the local volatility sv |1 + b (x + k y)| on every ordinary path, b the skew that
// `variance` counts for the step (the row governing the step's interval): skews below one and negative skews are
// not capped (the cap lies far in the tail of f), and the step after a skew date takes the next row.
TEST(model_cheyette_propagate, runs_with_the_skew_the_variance_counts)
{
    struct
    {
        std::vector<double>   skews;
        std::vector<datetime> dates;
    } const cases[] = {{{0.2}, {valuation}},
                       {{-0.3}, {valuation}},
                       {{1e-3}, {valuation}},
                       {{5.0}, {valuation}},
                       {{0.5, 3.0}, hjm_test::dates({1, 2})}};
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.skews.back());
        double const    k = -5.0, sign = c.skews[0] < 0.0 ? -1.0 : 1.0;
        setup const     s(std::vector<double>{0.03}, {0.01}, 0.0, c.skews, c.dates, k, quarterly(2));
        auto const      model = s.make();
        size_t const    paths = 256;
        matrix<double>  states(model->number_of_states(), paths), previous;
        std::mt19937_64 engine(11);
        for (size_t step = 1; step < s.dates.size(); ++step)
        {
            model->propagate(change_of_measure(), step, hjm_test::correlated_normals(s.hjm->correlation(), paths, engine),
                             previous, states);
            double const sv = model->hjm_model()->incremental_volatility_sv()(step, 0);
            double const b  = sign * std::sqrt(model->variance(s.dates[step]) - model->variance(s.dates[step - 1])) / sv;
            for (size_t p = 0; p < paths; ++p)
                ASSERT_NEAR(states(2, p), sv * std::abs(1.0 + b * (previous(0, p) + k * previous(1, p))), 1e-15 * sv)
                    << "step " << step << " path " << p;
        }
    }
}

struct moments
{
    double mean = 0.0, error = 0.0;
};

// exp(-D_T) and the deflated bond price exp(-D_t + conditional price(t, T)) over 20000 paths.
void check_martingale(setup const& s, double skew_case)
{
    auto const   model = s.make();
    size_t const paths = 20000, n = model->number_of_factors();
    matrix<double> states(model->number_of_states(), paths), previous;
    std::mt19937_64 engine(20261216);
    size_t const    half = (s.dates.size() - 1) / 2;
    vector<double>  price(paths);
    auto sample = [&](auto value) {
        double sum = 0.0, square = 0.0;
        for (size_t p = 0; p < paths; ++p)
        {
            double const v = value(p);
            sum += v;
            square += v * v;
        }
        moments out;
        out.mean  = sum / paths;
        out.error = std::sqrt((square / paths - out.mean * out.mean) / paths);
        return out;
    };
    for (size_t k = 1; k < s.dates.size(); ++k)
    {
        model->propagate(change_of_measure(), k, hjm_test::correlated_normals(s.hjm->correlation(), paths, engine),
                         previous, states);
        if (k == half)
        {
            model->conditional_price(states, s.dates[k], s.dates.back(), price);
            moments const bond = sample([&](size_t p) { return std::exp(price[p] - states(n * (n + 2), p)); });
            EXPECT_NEAR(bond.mean, 1.0, 3.0 * bond.error) << "skew " << skew_case;
        }
    }
    moments const deflator = sample([&](size_t p) { return std::exp(-states(n * (n + 2), p)); });
    EXPECT_NEAR(deflator.mean, 1.0, 3.0 * deflator.error) << "skew " << skew_case;
    EXPECT_GT(deflator.error, 1e-4);
}

TEST(model_cheyette_propagate, deflator_and_bond_prices_are_martingales)
{
    // One factor as in the fault report: skew 1, decay 0.03, volatility 0.01, quarterly to 10 years.
    check_martingale(setup(std::vector<double>{0.03}, {0.01}, 0.0, {1.0}, {valuation}, 0.0, quarterly(10)), 1.0);
    // A strong skew with a long-term level, and two correlated factors whose local volatilities differ
    // (states far from the bound: its clamp is the one step that is not a martingale).
    check_martingale(setup(std::vector<double>{0.03}, {0.01}, 0.0, {25.0}, {valuation}, 0.5, quarterly(10)), 25.0);
    check_martingale(
        setup(std::vector<double>{0.03, 0.1}, {0.01, 0.008}, -0.5, {4.0}, {valuation}, 0.2, quarterly(10)), 4.0);
}

TEST(model_cheyette_propagate, errors)
{
    setup const    s(std::vector<double>{0.03}, {0.01}, 0.0, {1.0}, {valuation}, 0.0, hjm_test::yearly(2));
    matrix<double> states(4, 2), previous, wrong_rows(3, 2);
    matrix<double> const z(1, 2);
    std::string const    file = "Zivuzevad/models/model_cheyette";
    testing::expect_error_at([&] { s.make(true)->propagate(change_of_measure(), 1, z, previous, states); },
                             {"propagate", file, 21, "reduced state"});
    testing::expect_error_at([&] { s.make()->propagate(change_of_measure(), 3, z, previous, states); },
                             {"propagate", file, 21, "step 3 does not join two of the 3 simulation dates"});
    testing::expect_error_at([&] { s.make()->propagate(change_of_measure(), 1, z, previous, wrong_rows); },
                             {"propagate", file, 21, "the state block has 3 rows for 4 states"});
    testing::expect_error_at(
        [&] { s.make()->propagate(change_of_measure(), 1, matrix<double>(1, 3), previous, states); },
                             {"run", "Vectorization\\expressions/expressions_evaluator", 68,
                              "expression has diferrent size 3 than destination 2"});
}
}  // namespace
}  // namespace quvira
