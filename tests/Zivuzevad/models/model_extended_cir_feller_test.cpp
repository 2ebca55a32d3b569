#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "Zivuzevad/change_of_measure/change_of_measure.h"
#include "extended_cir_test_support.h"

namespace quvira
{
using namespace extended_cir_test;

namespace
{
// Levels per factor, row r in force up to level_days[r] and the last one beyond; every volatility row is
// sqrt(4 kappa s / delta), so that each factor keeps delta degrees of freedom while its level moves.
struct level_table
{
    std::vector<double>              kappa;
    std::vector<std::vector<double>> levels;
    std::vector<double>              days;  // none on a simulation date, so the level at each date is clear
};

level_table const one_factor{{0.3}, {{0.02}}, {0}};
level_table const three_factors{{0.3, 0.1, 1.0},
                                {{0.02, 0.01, 0.005}, {0.04, 0.005, 0.01}, {0.01, 0.02, 0.01}, {0.005, 0.01, 0.03}},
                                {800, 1500, 2600, 3650}};

double level_at(level_table const& table, double day, size_t f)
{
    size_t r = 0;
    while (r + 1 < table.days.size() && day > table.days[r])
        ++r;
    return table.levels[r][f];
}

parameter_extended_cir with_degrees_of_freedom(level_table const& table, double delta)
{
    size_t const          F = table.kappa.size(), R = table.days.size();
    std::vector<datetime> level_dates;
    for (double d : table.days)
        level_dates.push_back(at_days(d));
    matrix<double> correlation(F, F), levels(R, F), sigma(R, F);
    for (size_t f = 0; f < F; ++f)
    {
        correlation(f, f) = 1.0;
        for (size_t r = 0; r < R; ++r)
        {
            levels(r, f) = table.levels[r][f];
            sigma(r, f)  = std::sqrt(4.0 * table.kappa[f] * levels(r, f) / delta);
        }
    }
    return parameter_extended_cir(hjm_test::rows_of(table.kappa, 1), sigma, levels, correlation, {valuation},
                                  level_dates, level_dates, std::make_shared<day_count_convention const>());
}

struct feller_case
{
    double delta;
    int    steps_per_year;
    bool   three;
};

std::string case_name(feller_case const& c)
{
    std::string        delta = std::to_string(c.delta);
    delta.erase(delta.find_last_not_of('0') + 1);
    if (delta.back() == '.')
        delta.pop_back();
    for (char& ch : delta)
        if (ch == '.')
            ch = '_';
    return "delta_" + delta + (c.steps_per_year == 12 ? "_monthly" : "_weekly") + (c.three ? "_three" : "_one") +
           "_factors";
}

void PrintTo(feller_case const& c, std::ostream* out)
{
    *out << case_name(c);
}

std::vector<feller_case> feller_cases()
{
    std::vector<feller_case> out;
    for (double delta : {0.05, 0.2, 0.5, 1.0, 2.0, 6.0})
        for (int steps : {12, 52})
            for (bool three : {false, true})
                out.push_back({delta, steps, three});
    return out;
}

class model_extended_cir_feller : public testing::TestWithParam<feller_case>
{
};

// Degrees of freedom delta = 4 kappa s / sigma^2 from 0.05 (Feller's condition far from holding) to 6, on
// monthly and weekly steps to ten years, with one factor on a constant level or three whose levels move
// (inside steps too): with antithetic normals, E[exp(-I)] = 1 at every year within three standard errors
// and the scheme's bias, and no factor ever goes below zero (x >= -s).
TEST_P(model_extended_cir_feller, discounting_reprices_the_curve_and_factors_stay_non_negative)
{
    feller_case const&           row   = GetParam();
    level_table const&           table = row.three ? three_factors : one_factor;
    size_t const                 F     = table.kappa.size();
    int const                    steps = 10 * row.steps_per_year;
    double const                 days  = 365.0 / row.steps_per_year;
    parameter_extended_cir const p     = with_degrees_of_freedom(table, row.delta);
    std::vector<datetime> const  dates = every(days, steps);
    model_extended_cir const     model(p, valuation, dates, false);
    size_t const                 half  = (row.steps_per_year == 12 ? 12000 : 3000) / F;  // pairs, ~equal work
    double const                 bias  = row.steps_per_year == 12 ? 2e-4 : 5e-5;
    std::mt19937_64                  engine(17);
    std::normal_distribution<double> normal;
    matrix<double>                   current(F + 1, 2 * half), previous, normals(F, 2 * half);
    double const*                    I = current.data() + F * 2 * half;
    for (int k = 1; k <= steps; ++k)
    {
        for (size_t f = 0; f < F; ++f)
            for (size_t q = 0; q < half; ++q)
                normals(f, half + q) = -(normals(f, q) = normal(engine));
        model.propagate(change_of_measure(), k, normals, previous, current);
        for (size_t f = 0; f < F; ++f)
        {
            double const* x      = current.data() + f * 2 * half;
            double const  lowest = *std::min_element(x, x + 2 * half);
            ASSERT_GE(lowest, -level_at(table, days * k, f)) << "factor " << f << ", step " << k;
        }
        if (k % row.steps_per_year != 0)
            continue;
        pair_estimate discount;
        for (size_t q = 0; q < half; ++q)
            discount.add(std::exp(-I[q]), std::exp(-I[half + q]));
        EXPECT_NEAR(discount.mean(), 1.0, 3 * discount.error() + bias)
            << "year " << k / row.steps_per_year << ", standard error " << discount.error();
    }
}

INSTANTIATE_TEST_SUITE_P(degrees_of_freedom, model_extended_cir_feller, testing::ValuesIn(feller_cases()),
                         [](testing::TestParamInfo<feller_case> const& info) { return case_name(info.param); });
}  // namespace
}  // namespace quvira
