#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/expect_error.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "Zivuzevad/models/model_lognormal.h"
#include "Zivuzevad/parameters/parameter_lognormal.h"

namespace quvira
{
namespace
{
datetime const valuation{45658.0};

std::vector<datetime> days(std::vector<double> const& offsets)
{
    std::vector<datetime> out;
    for (double d : offsets)
        out.push_back(valuation + d);
    return out;
}

matrix<double> table(std::vector<std::vector<double>> const& rows)
{
    matrix<double> m(rows.size(), rows.front().size());
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            m(r, c) = rows[r][c];
    return m;
}

std::shared_ptr<parameter_lognormal const> parameter(std::vector<std::vector<double>> const& volatilities,
                                                     std::vector<double> const& vol_days, double rho = 0.0)
{
    size_t const   F = volatilities.front().size();
    matrix<double> correlation(F, F, rho);
    for (size_t i = 0; i < F; ++i)
        correlation(i, i) = 1.0;
    return std::make_shared<parameter_lognormal const>(table(volatilities), correlation, days(vol_days),
                                                       std::make_shared<day_count_convention const>());
}

// sigma^2 integrated over (start, end] in steps of 1/64 day, sigma read at each step's midpoint with
// row r in force on (vd[r-1], vd[r]] and the last row beyond: exact for dates on whole days, up to the
// rounding of the 64-per-day sum.
double brute_variance(parameter_lognormal const& p, size_t factor, datetime start, datetime end)
{
    auto const& vd  = p.volatilities_dates();
    double      sum = 0.0;
    for (double s = start.value() + 1.0 / 128; s < end.value(); s += 1.0 / 64)
    {
        size_t r = 0;
        while (r + 1 < vd.size() && vd[r].value() < s)
            ++r;
        double const v = p.volatilities()(r, factor);
        sum += v * v / 64 / 365.0;
    }
    return sum;
}
}  // namespace

TEST(model_lognormal_table, matches_brute_force_integration_over_every_date_layout)
{
    // Volatility dates at days 100..600; the second factor turns negative on (300, 400].
    auto const p = parameter({{0.1, 0.3}, {0.2, 0.25}, {0.15, 0.2}, {0.3, -0.1}, {0.25, 0.15}, {0.12, 0.22}},
                             {100, 200, 300, 400, 500, 600});
    struct layout
    {
        char const* what;
        double      end;
    };
    // Each step starts at the previous entry's end (the valuation date for the first).
    std::vector<layout> const layouts = {{"on the valuation date", 0},    {"inside the first period", 50},
                                         {"inside again", 80},            {"ending on a volatility date", 100},
                                         {"starting on one", 150},        {"crossing one", 250},
                                         {"ending on one again", 300},    {"within a negative period", 390},
                                         {"crossing three and past the last", 650}, {"after the last", 700}};
    std::vector<double> ends;
    for (auto const& l : layouts)
        ends.push_back(l.end);
    auto const            dates = days(ends);
    model_lognormal const model(*p, valuation, dates);
    ASSERT_EQ(model.incremental_volatilities().rows(), dates.size());
    datetime start = valuation;
    for (size_t i = 0; i < dates.size(); ++i)
    {
        for (size_t k = 0; k < 2; ++k)
        {
            double const entry = model.incremental_volatilities()(i, k);
            EXPECT_NEAR(entry * entry, brute_variance(*p, k, start, dates[i]), 1e-13) << layouts[i].what << " " << k;
        }
        start = dates[i];
    }
    EXPECT_EQ(model.incremental_volatilities()(0, 0), 0.0);
    // Within the negative period the sign stays; a step across periods has a non-negative root.
    EXPECT_LT(model.incremental_volatilities()(7, 1), 0.0);
    EXPECT_GT(model.incremental_volatilities()(8, 1), 0.0);
    EXPECT_EQ(model.number_of_states(), 1u);
}

TEST(model_lognormal_propagate, adds_the_shifted_normals_and_the_convexity_correction)
{
    auto const            p     = parameter({{0.2, 0.3}}, {0}, 0.4);
    auto const            dates = days({0, 365});
    model_lognormal const model(*p, valuation, dates);
    double const          s0 = 0.2, s1 = 0.3;  // one year: the table entries are the volatilities
    matrix<double> const  normals = table({{0.5, -1.0, 2.0}, {1.5, 0.0, -0.5}});

    // One factor alone: sigma Z - sigma^2 / 2.
    auto const            one = parameter({{0.2}}, {0});
    model_lognormal const single(*one, valuation, dates);
    matrix<double>        x(1, 3, 1.0);
    single.propagate(change_of_measure(), 1, normals.block_rows(0, 1), x);
    for (size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(x(0, j), 1.0 + s0 * normals(0, j) - s0 * s0 / 2, 1e-15);

    // Two correlated factors with a change of measure m = (0.7, -0.2): Z_k is shifted by -m_k.
    double const   m[]          = {0.7, -0.2};
    matrix<double> factor_rows  = table({{m[0]}, {m[1]}});
    matrix<double> step_rows    = table({{0.0}, {1.0}});
    change_of_measure const shift(std::move(factor_rows), std::move(step_rows));
    matrix<double>          y(1, 3);
    model.propagate(shift, 1, normals, y);
    double const variance = s0 * s0 + s1 * s1 + 2 * 0.4 * s0 * s1;
    for (size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(y(0, j), s0 * (normals(0, j) - m[0]) + s1 * (normals(1, j) - m[1]) - variance / 2, 1e-15);
}

TEST(model_lognormal_checks, bad_dates_and_sizes_are_named)
{
    using testing::expect_error_at;
    char const* file  = "Zivuzevad/models/model_lognormal";
    auto const  p     = parameter({{0.2}}, {0});
    auto const  back  = days({0, 200, 100});
    auto const  early = days({-1, 100});
    expect_error_at([&] { model_lognormal(*p, valuation, back); },
                    {"initialize", file, 61, "simulation date 2 (" + back[2].to_string() + ") is before the date before it"});
    expect_error_at([&] { model_lognormal(*p, valuation, early); }, {"initialize", file, 61, "is before the valuation date"});

    auto const            dates = days({0, 100});
    model_lognormal const model(*p, valuation, dates);
    matrix<double>        x(1, 3);
    expect_error_at([&] { model.propagate(change_of_measure(), 2, matrix<double>(1, 3), x); },
                    {"propagate", file, 127, "step 2 is beyond the 2 simulation dates"});
    expect_error_at([&] { model.propagate(change_of_measure(), 1, matrix<double>(1, 4), x); },
                    {"run", "Vectorization\\expressions/expressions_evaluator", 68,
                     "expression has diferrent size 4 than destination 3"});
}
}  // namespace quvira
