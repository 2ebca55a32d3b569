/*
 * Checks the Cheyette calibration: how targets are built from a configuration, how parameters map
 * to and from unconstrained unknowns, and how well a fit recovers the volatilities and skews that
 * generated its market. Most tests reprice a model of known parameters to get a surface, start the
 * fit elsewhere, then compare the returned set and the `last_fit` report against prices recomputed
 * afresh. Expected errors are matched by function, source file, location and message through
 * `expect_error_at`.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <limits>
#include <memory>
#include <vector>

#include "Core/logger.h"
#include "calibration_ir_cheyette_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace cheyette_calibration_test;
using testing::expect_error_at;

namespace
{
using access = calibration_ir_cheyette_access;

// Source path that `expect_error_at` compares against the location recorded in each expected
// error.
char const* const file = "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette";

// On expiries 1Y and 2Y: caplets at 3% (near their forwards), then swaptions into 4Y at 2%, 3% and 4%. Each caplet
// shares its expiry's variance and skew with a swaption of another length, which pins the decay.
auto const smiles_configuration =
    targets({"1Y", "2Y"}, "4Y", {{0.03}, {0.03}, {0.02, 0.03, 0.04}, {0.02, 0.03, 0.04}}, true, true);
// Shared calibration on the smiles configuration, built once for the tests that need no fresh
// `last_fit` state.
calibration_ir_cheyette const smiles(valuation, curve, smiles_configuration, act365);
// The calibration's two expiries; the fitted skews must be dated on exactly these.
std::vector<datetime> const expiry_dates = {at(1), at(2)};
}  // namespace

// With expiries 1Y, 2Y, 4Y and co-terminal 3Y there are three one-year caplets and two
// co-terminals, so the cases need 5, 3 and 2 strike lists, taken from the front; the sixth list is
// never read.
TEST(calibration_ir_cheyette_targets, caplets_then_coterminals_taking_the_strike_lists_in_order)
{
    struct expected_target
    {
        datetime expiry, end;
        double   strike;
    };
    // One single-strike list per possible target, each strike distinct, so the strike a target
    // received shows which list it took.
    std::vector<std::vector<double>> const lists = {{0.01}, {0.02}, {0.03}, {0.04}, {0.05}, {0.06}};
    datetime const                         y1 = after(valuation, "1Y"), y2 = after(valuation, "2Y"),
                   y3 = after(valuation, "3Y"), y4 = after(valuation, "4Y");
    struct choice
    {
        bool                         caplets, coterminals;
        std::vector<expected_target> expected;
    };
    // The 4Y expiry is not before the 3Y co-terminal date: no co-terminal target and no strike list for it.
    std::vector<choice> const cases = {
        {true, true, {{y1, after(y1, "1Y"), 0.01}, {y2, after(y2, "1Y"), 0.02}, {y4, after(y4, "1Y"), 0.03},
                      {y1, y3, 0.04}, {y2, y3, 0.05}}},
        {true, false, {{y1, after(y1, "1Y"), 0.01}, {y2, after(y2, "1Y"), 0.02}, {y4, after(y4, "1Y"), 0.03}}},
        {false, true, {{y1, y3, 0.01}, {y2, y3, 0.02}}},
    };
    for (auto const& c : cases)
    {
        calibration_ir_cheyette const calibration(valuation, curve,
                                                  targets({"1Y", "2Y", "4Y"}, "3Y", lists, c.caplets, c.coterminals),
                                                  act365);
        // ASSERT rather than EXPECT so a wrong count stops the case before the index loop reads
        // past either vector.
        ASSERT_EQ(calibration.swaptions().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            auto const& s = *calibration.swaptions()[i]->swaptions();
            EXPECT_EQ(s.swap()->expiry(), c.expected[i].expiry);
            EXPECT_EQ(s.swap()->end(), c.expected[i].end);
            EXPECT_EQ(s.strikes(), std::vector<double>{c.expected[i].strike});
            // Every target is priced as a call, whichever kind it is.
            EXPECT_TRUE(s.is_call());
        }
    }
    // Five targets and four strike lists: the fifth would read past them.
    expect_error_at(
        [&] {
            // Both flags on give five targets; target 4 is the zero-based index of the fifth,
            // which has no list.
            calibration_ir_cheyette(valuation, curve,
                                    targets({"1Y", "2Y", "4Y"}, "3Y", {{0.01}, {0.02}, {0.03}, {0.04}}, true, true),
                                    act365);
        },
        {"calibration_ir_cheyette", file, 28, "the targets configuration has 4 strike lists, too few for target 4"});
}

TEST(calibration_ir_cheyette_map, round_trip_midpoint_infinite_edge_and_sizes)
{
    // Decay bounds are given high-first and the others low-first, so the mapping must accept
    // either order.
    std::vector<double> const decay = {0.3, -0.05}, vol = {0.001, 0.05}, skew = {0.01, 1.5};  // either order
    // Five unknowns: one decay, two volatilities and two skews; `q` starts from unrelated values
    // that the round trip must overwrite.
    auto const                p = cheyette_set(hjm_set(0.04, {0.01, 0.009}, {at(1), at(2)}), {0.3, 0.5});
    auto const                q = cheyette_set(hjm_set(0.1, {0.02, 0.02}, {at(1), at(2)}), {1.0, 1.0});
    vector<double>            x(5);
    // Mapping `p` out and back into `q` must reproduce `p`'s state to 1e-15.
    access::to_R(x, *p, decay, vol, skew);
    access::from_R(x, *q, decay, vol, skew);
    auto const a = state_of(*p), b = state_of(*q);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(b[k], a[k], 1e-15) << k;

    // All-zero unknowns map each value to the midpoint of its bounds.
    for (double& v : x)
        v = 0.0;
    access::from_R(x, *q, decay, vol, skew);
    // (0.3 + (-0.05)) / 2 = 0.125.
    EXPECT_DOUBLE_EQ(q->parameters()->decays()(0, 0), 0.125);
    // (0.001 + 0.05) / 2 = 0.0255.
    EXPECT_DOUBLE_EQ(q->parameters()->volatilities()(1, 0), 0.0255);
    // (0.01 + 1.5) / 2 = 0.755.
    EXPECT_DOUBLE_EQ(q->skew_parameter()(1, 0), 0.755);
    // Mapping the midpoints back gives zeros again, to rounding.
    access::to_R(x, *q, decay, vol, skew);
    for (double const v : x)
        EXPECT_NEAR(v, 0.0, 1e-12);

    // A value on its bound has no finite unknown.
    access::to_R(x, *cheyette_set(hjm_set(0.04, {0.01, 0.009}, {at(1), at(2)}), {0.3, 1.5}), decay, vol, skew);
    // Only the second skew changed, to 1.5, its upper bound; the fifth unknown is +infinity.
    EXPECT_EQ(x[4], std::numeric_limits<double>::infinity());

    // The unknowns vector must have exactly five entries; one short or one long is refused.
    vector<double> shorter(4), longer(6);
    expect_error_at([&] { access::to_R(shorter, *p, decay, vol, skew); }, {"map_to_R", file, 446, "out of range!"});
    expect_error_at([&] { access::from_R(longer, *q, decay, vol, skew); }, {"map_from_R", file, 404, "out of range!"});
}

// A one-factor model with a decay, volatilities on the expiries, skews on them and long-term level -5 makes the
// market; the fit starts elsewhere inside the bounds. Negative skews (a smile falling with the strike) are recovered
// as well as positive ones, within bounds on either side of zero.
TEST(calibration_ir_cheyette_calibrate, recovers_the_volatilities_it_generated)
{
    struct skew_case
    {
        std::vector<double> skews, bounds;
    };
    // Positive skews keep bounds above zero; negative skews need bounds that straddle zero.
    for (auto const& c : {skew_case{{1.5, 1.0}, {0.01, 4.0}}, skew_case{{-1.5, -1.0}, {-4.0, 4.0}}})
    {
        SCOPED_TRACE(c.skews[0]);
        auto const truth   = cheyette_set(hjm_set(0.04, {0.010, 0.008}, expiry_dates), c.skews);
        // Market volatilities are the truth model's own, so a perfect fit exists.
        auto const market  = model_volatilities(smiles, model_of(*truth));
        auto const surface = model_surface(smiles, model_of(*truth));

        // The start is off the truth in decay (0.05 against 0.04) and both volatilities.
        std::shared_ptr<parameter_markovian_hjm const> const start = hjm_set(0.05, {0.011, 0.0075}, expiry_dates);
        auto const fitted = smiles.calibrate(surface, settings_of({.skew = c.bounds, .max_iterations = 12}), start);

        // The returned set is the best point: a model built afresh on it reprices the market.
        auto const model = model_volatilities(smiles, model_of(*fitted));
        // Volatilities are scaled by 1e4 so the 0.05 tolerance is in basis points.
        for (size_t i = 0; i < market.size(); ++i)
            for (size_t j = 0; j < market[i].size(); ++j)
                EXPECT_NEAR(1e4 * model[i][j], 1e4 * market[i][j], 0.05) << i << " " << j;
        auto const& p = *fitted->parameters();
        // Parameters must come back within 3% of the truth, relative.
        EXPECT_NEAR(p.decays()(0, 0), 0.04, 0.03 * 0.04);
        for (size_t i = 0; i < expiry_dates.size(); ++i)
        {
            double const v = truth->parameters()->volatilities()(i, 0), b = truth->skew_parameter()(i, 0);
            EXPECT_NEAR(p.volatilities()(i, 0), v, 0.03 * v) << i;
            // The skew tolerance uses |b| so it stays positive for the negative-skew case.
            EXPECT_NEAR(fitted->skew_parameter()(i, 0), b, 0.03 * std::abs(b)) << i;
        }
        EXPECT_EQ(fitted->skew_parameter_dates(), expiry_dates);
        EXPECT_EQ(fitted->long_term_skew_level(), -5.0);
    }
}

// The report of the last fit agrees with the returned set repriced afresh; smiles that no model within the bounds
// reaches (a 50% volatility, a smile against the skew bounds) warn, naming the worst strike and its misfit.
TEST(calibration_ir_cheyette_calibrate, last_fit_reports_the_misfit_and_warns_on_a_miss)
{
    struct fit_case
    {
        char const*                   name;
        std::function<double(double)> smile_of_strike;  // empty: the truth's volatilities
        bool                          misses;
    };
    // Redirects logger output into `lines` for its lifetime and restores the earlier sink on
    // destruction; `lines` is declared first so it exists before the capturing sink is installed.
    struct captured_warnings
    {
        std::vector<std::string> lines;
        logger::sink_type        previous = logger::set_sink([this](std::string const& l) { lines.push_back(l); });
        ~captured_warnings() { logger::set_sink(previous); }
    };
    auto const truth = cheyette_set(hjm_set(0.04, {0.010, 0.008}, expiry_dates), {1.5, 1.0});
    // At K = 0.02 the inverted smile gives 0.010 and at 0.04 gives 0.006: falling with the strike
    // while the skew bounds [0.01, 4] allow only positive skews.
    std::vector<fit_case> const cases = {
        {"reachable", {}, false},
        {"50% volatility", [](double K) { return 0.5 + 0.05 * (K - 0.03); }, true},
        {"inverted smile", [](double K) { return 0.008 - 0.2 * (K - 0.03); }, true},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh calibration per case, so `last_fit` starts with `has_run` false.
        calibration_ir_cheyette const calibration(valuation, curve, smiles_configuration, act365);
        EXPECT_FALSE(calibration.last_fit().has_run);
        auto const surface = c.smile_of_strike ? smile(c.smile_of_strike) : model_surface(calibration, model_of(*truth));
        std::shared_ptr<parameter_markovian_hjm const> const start = hjm_set(0.05, {0.011, 0.0075}, expiry_dates);
        // Installed just before `calibrate` so only that fit's warnings are counted.
        captured_warnings log;
        auto const fitted = calibration.calibrate(surface, settings_of({.skew = {0.01, 4.0}, .max_iterations = 12}), start);
        auto const report = calibration.last_fit();
        auto const model  = model_volatilities(calibration, model_of(*fitted));
        // Worst and root-mean-square misfits in basis points, recomputed over every target and
        // strike to check the report.
        double     worst = 0.0, squares = 0.0;
        size_t     count = 0;
        for (size_t i = 0; i < model.size(); ++i)
        {
            auto const& target = *calibration.swaptions()[i]->swaptions();
            for (size_t j = 0; j < model[i].size(); ++j, ++count)
            {
                // The market value is read from the surface at the target's own expiry, end and
                // j-th strike.
                double const market = surface->volatility(target.swap()->expiry(), target.swap()->end(), target.strikes()[j]);
                double const misfit = 1e4 * std::abs(market - model[i][j]);
                worst = std::max(worst, misfit);
                squares += misfit * misfit;
            }
        }
        EXPECT_TRUE(report.has_run);
        EXPECT_GT(report.iterations, 0u);
        EXPECT_EQ(report.targets, count);
        // The 1e-9 absolute term keeps the tolerance above zero when the worst misfit is zero.
        EXPECT_NEAR(report.worst_misfit_bp, worst, 1e-6 * worst + 1e-9);
        EXPECT_NEAR(report.rms_misfit_bp, std::sqrt(squares / count), 1e-6 * worst + 1e-9);
        if (!c.misses)
        {
            // A reachable market gives a near-exact fit and no warning.
            EXPECT_LT(report.worst_misfit_bp, 0.1);
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        EXPECT_GT(report.worst_misfit_bp, 5.0);
        EXPECT_NE(report.worst_target.find(" at strike "), std::string::npos) << report.worst_target;
        // A miss logs exactly one warning, naming the same worst target as the report.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("calibrate: the fit misses " + report.worst_target + " by "), std::string::npos)
            << log.lines[0];
    }
}

// A fit that throws leaves no report behind, not even an earlier fit's.
TEST(calibration_ir_cheyette_calibrate, last_fit_is_reset_when_a_fit_starts)
{
    // The first fit runs 2 iterations so that a report exists; then a fit with -1 iterations
    // throws, and the report must be cleared rather than kept.
    calibration_ir_cheyette const                        calibration(valuation, curve, smiles_configuration, act365);
    auto const                                           truth = cheyette_set(hjm_set(0.04, {0.010, 0.008}, expiry_dates), {1.5, 1.0});
    auto const                                           surface = model_surface(calibration, model_of(*truth));
    std::shared_ptr<parameter_markovian_hjm const> const start   = hjm_set(0.05, {0.011, 0.0075}, expiry_dates);
    calibration.calibrate(surface, settings_of({.skew = {0.01, 4.0}, .max_iterations = 2}), start);
    ASSERT_TRUE(calibration.last_fit().has_run);
    EXPECT_ANY_THROW(calibration.calibrate(surface, settings_of({.max_iterations = -1}), start));
    EXPECT_FALSE(calibration.last_fit().has_run);
    EXPECT_EQ(calibration.last_fit().iterations, 0u);
}
}  // namespace quvira
