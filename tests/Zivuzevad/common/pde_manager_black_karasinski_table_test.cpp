#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "PDE/space_grid.h"
#include "PDE/time_grid.h"
#include "Util/day_count_convention.h"
#include "Zivuzevad/common/pde_manager.h"
#include "Zivuzevad/models/model_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "support/ou_lattice.h"
#include "support/pde_test_diffusion.h"

namespace quvira
{
namespace
{
// Bonds to 30 years and options expiring at 10 on the 30-year bond, through the manager on the model's
// hook, for mean reversion 0 to 3 and volatilities 0.05 to 1.5. Levels ln 4% then ln 5% from day 1800,
// the volatility 0.8 sigma after day 7200; the dates are whole months of 30 days so that the test's
// lattice steps onto them. ACT/365F.
datetime const valuation{45658.0};
datetime       day(int d)
{
    return valuation + static_cast<double>(d);
}
constexpr int    level_change = 1800, volatility_change = 7200, expiry = 3600, maturity = 10800;
constexpr int    bond_days[]  = {360, 1800, expiry, maturity};
constexpr double moneyness[]  = {0.8, 1.0, 1.25};
constexpr size_t bonds = std::size(bond_days), strikes = std::size(moneyness);

struct row
{
    double      kappa, sigma;
    char const* name;
};
[[maybe_unused]] void PrintTo(row const& r, std::ostream* out)
{
    *out << "a " << r.kappa << ", sigma " << r.sigma;
}

struct setting
{
    double                                   kappa, sigma;
    std::shared_ptr<parameter_markovian_hjm> hjm;
    parameter_black_karasinski               parameter;

    setting(row r, short days_per_step)
        : kappa(r.kappa), sigma(r.sigma),
          hjm(std::make_shared<parameter_markovian_hjm>(
              matrix<double>{{r.kappa}}, matrix<double>{{r.sigma}, {0.8 * r.sigma}}, matrix<double>{{1.0}},
              std::vector<datetime>{valuation}, std::vector<datetime>{day(volatility_change), day(maturity)},
              std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED)),
          parameter(hjm, {std::log(0.04), std::log(0.05)}, {day(0), day(level_change)}, days_per_step, 6)
    {
    }
    double level(int d) const { return d < level_change ? std::log(0.04) : std::log(0.05); }
    // sigma^2 over the step that ends on day d (the later end's row).
    double variance(int d) const { return (d <= volatility_change ? 1.0 : 0.64) * sigma * sigma; }
};

using ou_lattice::prices;

// Through the manager: a backward grid of `step_days` days at most, the axis y over +-7 standard deviations
// of y at the maturity (the model's variance), its nodes concentrated around 0, where the early dates'
// deviations are much smaller when the speed is slow.
prices manager_prices(setting const& s, std::vector<double> const& K, double step_days, size_t nodes)
{
    auto const grid = std::make_shared<time_grid const>(
        time_grid_config(TIME_GRID_UNIFORM, TIME_GRID_BACKWARD, false, step_days, 0, 0.0), valuation, day(maturity),
        std::vector<datetime>{day(360), day(level_change), day(expiry), day(volatility_change)},
        std::vector<datetime>{});
    model_black_karasinski const model(s.parameter, valuation, grid->dates(), false);
    double const                 deviation = std::sqrt(model.variance(day(maturity)));
    auto const                   axis      = std::make_shared<space_grid const>(
        space_grid::concentrated(nodes, -7.0 * deviation, 7.0 * deviation, 0.0, 0.3 * deviation));
    std::vector<std::shared_ptr<diffusion const>> const diffusions{std::make_shared<testing::pde_test_diffusion>(
        grid->dates(), [&](std::shared_ptr<pde_model_coefficients const>* sets, datetime const& t, datetime const& T) {
            model.coefficients(sets, &axis, t, T);
        })};
    std::vector<size_t> const node{nodes / 2};
    pde_manager manager(diffusions, grid, node, {axis}, {}, {}, DOUGLAS_ADI, true, matrix<double>{});

    std::vector<std::shared_ptr<instrument const>> instruments;
    for (int d : bond_days)
        instruments.push_back(std::make_shared<zero_coupon_bond const>(day(d)));
    for (double k : K)
        for (bool call : {true, false})
            instruments.push_back(std::make_shared<zero_coupon_bond_option const>(day(expiry), day(maturity), k, call));
    manager.run(instruments, std::vector<double>(grid->size(), 0.5), {});
    std::vector<double> pv(manager.size());
    manager.pv(pv);

    prices out{{pv.begin(), pv.begin() + bonds}, {}, {}};
    for (size_t j = 0; j < K.size(); ++j)  // each option reports its bond, then itself
    {
        out.calls.push_back(pv[bonds + 4 * j + 1]);
        out.puts.push_back(pv[bonds + 4 * j + 3]);
    }
    return out;
}

// The test's lattice on 30- and 15-day steps, extrapolated in the step (the trapezoid's error is
// second order in it), on nodes 0.6 of a 15-day step's least deviation apart, over +-8.5 deviations of y
// at the maturity (about 5e-8 from its limit).
prices lattice_prices(setting const& s, std::vector<double> const& K)
{
    auto const deviation = [&](double years) {  // of y over `years` from a known start, at the volatility sigma
        double const z = 2.0 * s.kappa * years;
        return s.sigma * std::sqrt(years * (z > 0.0 ? -std::expm1(-z) / z : 1.0));
    };
    double const spacing = 0.6 * deviation(15.0 / 365.0), reach = 8.5 * deviation(maturity / 365.0);
    auto const   at      = [&](int step_days) {
        ou_lattice::model m{s.kappa, [&](double t) { return s.level(static_cast<int>(std::lround(t * 365.0))); },
                            [&](double t) { return s.variance(static_cast<int>(std::lround(t * 365.0)) + step_days); }};
        ou_lattice::claims c{{}, static_cast<size_t>(maturity / step_days), static_cast<size_t>(expiry / step_days), K};
        for (int d : bond_days)
            c.bond_steps.push_back(static_cast<size_t>(d / step_days));
        return ou_lattice::value(m, c, step_days / 365.0, spacing, reach);
    };
    prices const coarse = at(30), fine = at(15);
    auto const   extrapolate = [](std::vector<double> const& a, std::vector<double> const& b) {
        std::vector<double> out(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            out[i] = (4.0 * b[i] - a[i]) / 3.0;
        return out;
    };
    return {extrapolate(coarse.bonds, fine.bonds), extrapolate(coarse.calls, fine.calls),
            extrapolate(coarse.puts, fine.puts)};
}

// The model's conditional price at y = 0 (its expansion, weekly trapezoid).
double expansion_bond(setting const& s, int d)
{
    std::vector<datetime> const  dates{valuation, day(d)};
    model_black_karasinski const model(s.parameter, valuation, dates, false);
    auto const                   zero = std::make_shared<space_grid const>(std::vector<double>{-1.0, 0.0, 1.0});
    std::vector<double>          log_price(3);
    model.conditional_price(log_price.data(), &zero, valuation, day(d));
    return std::exp(log_price[1]);
}

class pde_manager_black_karasinski_table : public ::testing::TestWithParam<row>
{
};
}  // namespace

// Bonds against the model's expansion and the lattice, options against the lattice, on 401 nodes and
// weekly steps; calls and puts keep parity to rounding (the scheme is linear). Tolerances: bonds 3e-5
// relative, options 3e-6 (before the hook took the mean reversion into account, a = 0.1 and sigma
// 0.25 missed by 3% in the 30-year bond and 6e-3 in the option).
TEST_P(pde_manager_black_karasinski_table, bonds_and_options_to_30_years)
{
    setting const       s(GetParam(), 7);
    std::vector<double> expansion(bonds), K(strikes);
    for (size_t b = 0; b < bonds; ++b)
        expansion[b] = expansion_bond(s, bond_days[b]);
    for (size_t j = 0; j < strikes; ++j)
        K[j] = moneyness[j] * expansion[3] / expansion[2];
    prices const pde     = manager_prices(s, K, 7.0, 401);
    prices const lattice = lattice_prices(s, K);

    for (size_t b = 0; b < bonds; ++b)
    {
        EXPECT_NEAR(pde.bonds[b] / lattice.bonds[b], 1.0, 3e-5) << "bond to day " << bond_days[b];
        EXPECT_NEAR(pde.bonds[b] / expansion[b], 1.0, 3e-5) << "bond to day " << bond_days[b];
    }
    for (size_t j = 0; j < strikes; ++j)
    {
        EXPECT_NEAR(pde.calls[j], lattice.calls[j], 3e-6) << "call at " << moneyness[j];
        EXPECT_NEAR(pde.puts[j], lattice.puts[j], 3e-6) << "put at " << moneyness[j];
        EXPECT_NEAR(pde.calls[j] - pde.puts[j], pde.bonds[3] - K[j] * pde.bonds[2], 1e-13) << moneyness[j];
    }
}

// Halving the step and the node spacing together (4, 2 and 1 weeks on 101, 201 and 401 nodes) divides
// the bond's error by 4 (second order), without and with mean reversion, against the lattice; the
// option's error, which the kink's place between the nodes makes less regular, falls with it (a = 0:
// 2e-5, 1e-6, 6e-7; a = 1: 2e-6, 4e-7, 2e-8).
TEST(pde_manager_black_karasinski_table, second_order_in_time_and_space)
{
    for (row const r : {row{0.0, 1.5, ""}, row{1.0, 1.5, ""}})
    {
        setting const             s(r, 7);
        std::vector<double> const K{expansion_bond(s, maturity) / expansion_bond(s, expiry)};
        prices const              exact = lattice_prices(s, K);
        double                    bond[3], call[3];
        for (int g = 0; g < 3; ++g)
        {
            prices const p = manager_prices(s, K, 28.0 / (1 << g), (100u << g) + 1);
            bond[g]        = std::fabs(p.bonds[3] - exact.bonds[3]);
            call[g]        = std::fabs(p.calls[0] - exact.calls[0]);
        }
        for (int g = 0; g < 2; ++g)
            EXPECT_NEAR(std::log2(bond[g] / bond[g + 1]), 2.0, 0.2) << r.kappa << " " << g;
        EXPECT_LT(call[2], 0.5 * call[0] + 1e-7) << r.kappa;  // 1e-7: the lattice's own error, with a margin
    }
}

row const rows[] = {{0.0, 0.05, "a0_sigma0_05"},   {0.0, 0.25, "a0_sigma0_25"},   {0.0, 1.5, "a0_sigma1_5"},
                    {0.1, 0.05, "a0_1_sigma0_05"}, {0.1, 0.25, "a0_1_sigma0_25"}, {0.1, 1.5, "a0_1_sigma1_5"},
                    {1.0, 0.05, "a1_sigma0_05"},   {1.0, 0.25, "a1_sigma0_25"},   {1.0, 1.5, "a1_sigma1_5"},
                    {3.0, 0.05, "a3_sigma0_05"},   {3.0, 0.25, "a3_sigma0_25"},   {3.0, 1.5, "a3_sigma1_5"}};
INSTANTIATE_TEST_SUITE_P(speeds_and_volatilities, pde_manager_black_karasinski_table, ::testing::ValuesIn(rows),
                         [](::testing::TestParamInfo<row> const& info) { return std::string(info.param.name); });
}  // namespace quvira
