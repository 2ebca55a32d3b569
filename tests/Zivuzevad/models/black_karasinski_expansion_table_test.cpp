#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Util/datetime.h"
#include "Util/day_count_convention.h"
#include "Vectorization/matrix.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "support/ou_lattice.h"

namespace quvira
{
namespace
{
// The model's conditional price at y = 0 from the valuation date, for bonds of 1 year and the row's horizon,
// against the test's lattice of exact transitions on the same trapezoid steps (its error is far below the
// tolerance). Levels ln 4% then ln 5% from year 5, the volatility 0.8 sigma after year 20; every date is a
// whole number of weeks, so weekly and daily steps fall on them. ACT/365F, 6 rule points.
datetime const valuation{45658.0};
datetime       day(int d)
{
    return valuation + static_cast<double>(d);
}
constexpr int level_change = 1820, volatility_change = 7280;
constexpr int last_volatility_date = 10920;

struct row
{
    double      kappa, sigma;
    int         days_per_step;
    int         years;  // the horizon: of the longer bond
    char const* name;
};
[[maybe_unused]] void PrintTo(row const& r, std::ostream* out)
{
    *out << "a " << r.kappa << ", sigma " << r.sigma << ", steps of " << r.days_per_step << " days to "
         << r.years << " years";
}

std::vector<int> bonds(row const& r)
{
    return {364, 364 * r.years};
}

double level(int d)
{
    return d < level_change ? std::log(0.04) : std::log(0.05);
}

std::vector<double> model_prices(row const& r)
{
    auto const hjm = std::make_shared<parameter_markovian_hjm>(
        matrix<double>{{r.kappa}}, matrix<double>{{r.sigma}, {0.8 * r.sigma}}, matrix<double>{{1.0}},
        std::vector<datetime>{valuation}, std::vector<datetime>{day(volatility_change), day(last_volatility_date)},
        std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
    parameter_black_karasinski const parameter(hjm, {level(0), level(level_change)}, {day(0), day(level_change)},
                                               static_cast<short>(r.days_per_step), 6);
    std::vector<datetime> dates{valuation};
    for (int d : bonds(r))
        dates.push_back(day(d));
    model_black_karasinski const model(parameter, valuation, dates, false);
    matrix<double> const         zero(2, 1);
    vector<double>               log_price(1);
    std::vector<double>          out;
    for (int d : bonds(r))
    {
        model.conditional_price(zero, valuation, day(d), log_price);
        out.push_back(std::exp(log_price[0]));
    }
    return out;
}

// Nodes 0.8 of the least step deviation apart (the discrete Gaussian's sums are exact to far below
// 1e-12 there) over +-8.5 deviations of y at the last bond.
std::vector<double> lattice_prices(row const& r)
{
    double const step = r.days_per_step / 365.0;
    auto const   deviation = [&](double years) {
        double const z = 2.0 * r.kappa * years;
        return r.sigma * std::sqrt(years * (z > 0.0 ? -std::expm1(-z) / z : 1.0));
    };
    ou_lattice::model const m{r.kappa, [](double t) { return level(static_cast<int>(std::lround(t * 365.0))); },
                              [&](double t) {
                                  int const end = static_cast<int>(std::lround(t * 365.0)) + r.days_per_step;
                                  return (end <= volatility_change ? 1.0 : 0.64) * r.sigma * r.sigma;
                              }};
    int const          last = bonds(r).back();
    ou_lattice::claims c{{}, static_cast<size_t>(last / r.days_per_step), static_cast<size_t>(last / r.days_per_step), {}};
    for (int d : bonds(r))
        c.bond_steps.push_back(static_cast<size_t>(d / r.days_per_step));
    return ou_lattice::value(m, c, step, 0.8 * 0.8 * deviation(step), 8.5 * deviation(last / 365.0)).bonds;
}

class black_karasinski_expansion_table : public ::testing::TestWithParam<row>
{
};
}  // namespace

// Within 1e-10 relative (the largest miss is 8e-12). When the expansion read its grid by four-point
// interpolation, its error grew with the number of steps, with one sign: a = 0, sigma 0.05 lost 3.3e-6 of
// the 30-year bond on weekly steps and 1.3e-6 of the 10-year one on daily steps; a = 1, sigma 1.5 was
// 2.2e-7 over at 30 years on daily steps; every row missed by 9e-10 or more. Below a = 1 daily steps
// stop at 10 years, where the lattice and the expansion grow with the horizon, to keep the test cheap
// under the sanitizers (30 years there, in a flat setting, checked once: within 1.4e-11).
TEST_P(black_karasinski_expansion_table, bonds_against_the_lattice)
{
    row const                 r       = GetParam();
    std::vector<double> const model   = model_prices(r);
    std::vector<double> const lattice = lattice_prices(r);
    ASSERT_EQ(model.size(), lattice.size());
    for (size_t b = 0; b < model.size(); ++b)
        EXPECT_NEAR(model[b] / lattice[b], 1.0, 1e-10) << "bond to day " << bonds(r)[b];
}

row const rows[] = {
    {0.0, 0.05, 7, 30, "a0_sigma0_05_weekly"},   {0.0, 0.25, 7, 30, "a0_sigma0_25_weekly"},
    {0.0, 1.5, 7, 30, "a0_sigma1_5_weekly"},     {0.1, 0.05, 7, 30, "a0_1_sigma0_05_weekly"},
    {0.1, 0.25, 7, 30, "a0_1_sigma0_25_weekly"}, {0.1, 1.5, 7, 30, "a0_1_sigma1_5_weekly"},
    {1.0, 0.05, 7, 30, "a1_sigma0_05_weekly"},   {1.0, 0.25, 7, 30, "a1_sigma0_25_weekly"},
    {1.0, 1.5, 7, 30, "a1_sigma1_5_weekly"},     {3.0, 0.05, 7, 30, "a3_sigma0_05_weekly"},
    {3.0, 0.25, 7, 30, "a3_sigma0_25_weekly"},   {3.0, 1.5, 7, 30, "a3_sigma1_5_weekly"},
    {0.0, 0.05, 1, 10, "a0_sigma0_05_daily"},    {0.0, 0.25, 1, 10, "a0_sigma0_25_daily"},
    {0.0, 1.5, 1, 10, "a0_sigma1_5_daily"},      {0.1, 0.05, 1, 10, "a0_1_sigma0_05_daily"},
    {0.1, 0.25, 1, 10, "a0_1_sigma0_25_daily"},  {0.1, 1.5, 1, 10, "a0_1_sigma1_5_daily"},
    {1.0, 0.05, 1, 30, "a1_sigma0_05_daily"},    {1.0, 0.25, 1, 30, "a1_sigma0_25_daily"},
    {1.0, 1.5, 1, 30, "a1_sigma1_5_daily"},      {3.0, 0.05, 1, 30, "a3_sigma0_05_daily"},
    {3.0, 0.25, 1, 30, "a3_sigma0_25_daily"},    {3.0, 1.5, 1, 30, "a3_sigma1_5_daily"}};
INSTANTIATE_TEST_SUITE_P(speeds_volatilities_and_steps, black_karasinski_expansion_table, ::testing::ValuesIn(rows),
                         [](::testing::TestParamInfo<row> const& info) { return std::string(info.param.name); });
}  // namespace quvira
