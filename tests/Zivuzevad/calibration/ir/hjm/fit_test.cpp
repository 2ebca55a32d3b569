/*
 * Tests of the HJM swaption calibration's fit. They check that a fit recovers a truth from its own
 * quotes and fits two correlated factors. They also check the debug table's layout in the log,
 * residuals identical across parallel back ends, the report of the last fit with its warning on a
 * miss, and that a throwing calibrate clears that report. Most tests price a constant truth into a
 * surface with model_surface, calibrate on it, and compare model_volatilities of the fitted set
 * with market_volatilities, index by index. captured_log replaces the logger's sink for its
 * lifetime, so a test can inspect what one calibrate wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "Core/logger.h"
#include "Core/smp_tools.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_objective.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_transform.h"
#include "support/expect_error.h"
#include "fit_fixture.h"

namespace quvira
{
using namespace calibration_test;

namespace
{
// The model volatilities of every target under a parameter set, at the swap rates.
std::vector<double> model_volatilities(calibration_ir_hjm const& calibration, parameter_markovian_hjm const& p)
{
    // A fresh model is built on p for each call, and each target's root is found from zero at its
    // swap rate.
    model_markovian_hjm const model(p, valuation, {}, true, {});
    std::vector<double>       out;
    for (auto const& t : calibration.swaptions())
    {
        vector<double> x(model.number_of_factors());
        t->initial_root(x, t->swap_rate(), model);
        out.push_back(t->implied_volatility(t->swap_rate(), model, x, 50, 1e-14));
    }
    return out;
}

// Reads the surface at each target's expiry, end and swap rate, in the same order as
// model_volatilities, so that entry i of both refers to the same target.
std::vector<double> market_volatilities(calibration_ir_hjm const& calibration, ir_volatility_surface const& surface)
{
    std::vector<double> out;
    for (auto const& t : calibration.swaptions())
        out.push_back(surface.volatility(t->swaption()->expiry(), t->swaption()->end(), t->swap_rate()));
    return out;
}

// A constant one-factor truth makes every Tikhonov term zero, so the regularised problem has it as its
// zero-cost minimum: the fit must find it from the default start.
TEST(calibration_ir_hjm_fit, recovers_a_one_factor_truth)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02),
                                         all_kinds({"1Y", "2Y", "3Y", "5Y", "7Y"}, "10Y", {"1Y", "2Y", "5Y"}), act365);
    auto const                truth_set = truth({0.03}, {0.009}, 0.0);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    auto const                surface = model_surface(calibration, truth_model);
    // The defaults allow decays up to 0.1, which holds the truth's 0.03, and the null start lets
    // calibrate choose its default one.
    auto const fitted = calibration.calibrate(surface, correlation_of(1, 0.0), settings_of({}), {}, nullptr);

    auto const market = market_volatilities(calibration, *surface);
    auto const model  = model_volatilities(calibration, *fitted);
    for (size_t i = 0; i < market.size(); ++i)
        EXPECT_NEAR(model[i], market[i], 1e-8) << i;
    // Every row of the fitted decays and volatilities must match the truth's constants to a
    // relative 1e-4.
    for (double const d : fitted->decays())
        EXPECT_NEAR(d, 0.03, 1e-4 * 0.03);
    for (double const v : fitted->volatilities())
        EXPECT_NEAR(v, 0.009, 1e-4 * 0.009);
    // The fitted set keeps the calibration's own decay dates and comes back without adjoint
    // offsets assigned.
    EXPECT_EQ(fitted->decays_dates(), calibration_ir_hjm_access::decays_dates(calibration));
    EXPECT_FALSE(fitted->offset_assigned());
}

// Two factors and their correlation: only the fit's quality is asked (the factors may swap roles).
TEST(calibration_ir_hjm_fit, fits_two_factors_with_their_correlation)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "3Y", "5Y"}, "7Y", {"2Y"}),
                                         act365);
    auto const                truth_set = truth({0.03, 0.5}, {0.009, 0.006}, -0.6);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    auto const                surface = model_surface(calibration, truth_model);
    // Two equal factors (the default start) would stay equal: the start tells them apart.
    auto const start = calibration_ir_hjm_access::initial_parameter(
        calibration, std::vector<double>(calibration.swaptions().size(), 0.0), *settings_of({.factors = 2}),
        correlation_of(2, 0.0), nullptr);
    matrix<double> decays(start->decays().rows(), 2), vols(start->volatilities().rows(), 2);
    for (size_t r = 0; r < decays.rows(); ++r)
        decays(r, 0) = 0.05, decays(r, 1) = 0.3;
    for (size_t r = 0; r < vols.rows(); ++r)
        vols(r, 0) = 0.008, vols(r, 1) = 0.004;
    auto const initial = std::make_shared<parameter_markovian_hjm const>(
        decays, vols, correlation_of(2, 0.0), start->decays_dates(), start->volatilities_dates(), act365, MEAN_REVERSION_SPEED);
    // Decays bounded to [0, 1] keep the truth's 0.5 reachable. The correlation starts at -0.3
    // against the truth's -0.6 and is fitted because .correlation is true.
    auto const fitted = calibration.calibrate(
        surface, correlation_of(2, -0.3),
        settings_of({.factors = 2, .max_iterations = 60, .correlation = true, .decay = {0.0, 1.0}}), {}, initial);
    auto const market = market_volatilities(calibration, *surface);
    auto const model  = model_volatilities(calibration, *fitted);
    for (size_t i = 0; i < market.size(); ++i)
        EXPECT_NEAR(model[i], market[i], 1e-6) << i;  // 0.01 bp
    // Only a correlation strictly inside (-1, 1) and a symmetric matrix are asked.
    EXPECT_LT(std::abs(fitted->correlation()(1, 0)), 1.0);
    EXPECT_EQ(fitted->correlation()(0, 1), fitted->correlation()(1, 0));
}

// Collects every logged line while alive and restores the previous sink when destroyed; the sink
// captures this, so the object stays where it was built.
struct captured_log
{
    std::vector<std::string> lines;
    logger::sink_type        previous;
    captured_log() { previous = logger::set_sink([this](std::string const& l) { lines.push_back(l); }); }
    ~captured_log() { logger::set_sink(previous); }
};

// One block of market, model and difference per target kind, one row per volatility date, in basis points.
TEST(calibration_ir_hjm_fit, debug_table)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y"}, "5Y", {"2Y"}), act365);
    // Quotes are 80bp for expiries before 18 months and 85bp after, so the 1Y row shows 80.00 and
    // the 2Y row 85.00.
    auto const               surface = std::make_shared<ir_volatility_function const>(
        valuation, [](datetime const& expiry, datetime const&, double) { return expiry < after(valuation, "18M") ? 0.008 : 0.0085; });
    captured_log log;
    // Two iterations are enough, because only the table's layout and its market column are
    // checked.
    calibration.calibrate(surface, correlation_of(1, 0.0), settings_of({.debug = true, .max_iterations = 2}), {}, nullptr);

    // The table is the log line that follows the title.
    auto const title = std::find_if(log.lines.begin(), log.lines.end(), [](std::string const& l) {
        return l.find(" Calibration results for ir 1 markovian hjm model:") != std::string::npos;
    });
    ASSERT_NE(title, log.lines.end());
    ASSERT_NE(title + 1, log.lines.end());
    std::string const& table = *(title + 1);
    std::vector<std::string> rows;
    // Text before the first newline is skipped and each newline-ended piece becomes a row;
    // anything after the last newline is dropped.
    for (size_t start = table.find('\n') + 1, end; (end = table.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(table.substr(start, end - start));
    // The two volatility dates are 1Y and 2Y, since the co-terminal and CMS targets add no dates
    // here.
    ASSERT_EQ(rows.size(), 2u + 2u);  // header, dashes, one row per volatility date
    auto const count = [](std::string const& s, std::string const& what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1))
            ++n;
        return n;
    };
    EXPECT_NE(rows[0].find("dates"), std::string::npos);
    EXPECT_EQ(count(rows[0], "market(bps):"), 3u);
    EXPECT_EQ(count(rows[0], "diff(bps):"), 3u);
    EXPECT_EQ(rows[1], std::string(rows[1].size(), '-'));
    EXPECT_EQ(rows[1].size(), rows[0].size() + 2);  // both line breaks counted
    EXPECT_NE(rows[2].find(after(valuation, "1Y").to_string()), std::string::npos);
    EXPECT_NE(rows[2].find("80.00"), std::string::npos);  // market in bp
    EXPECT_NE(rows[3].find("85.00"), std::string::npos);
    // One separator follows the date column and three follow each of the three kind blocks: 1 + 9
    // = 10.
    EXPECT_EQ(count(rows[3], " | "), 1u + 3u * 3u);
}

// The residuals come out bit for bit the same whatever the back end and the thread count.
TEST(calibration_ir_hjm_fit, residuals_bit_identical_across_back_ends)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y", "3Y", "5Y"}, "7Y", {"2Y"}),
                                         act365);
    auto const&              targets  = calibration.swaptions();
    auto const               settings = settings_of({.factors = 2, .correlation = true, .decay = {0.0, 1.0}});
    auto const               truth_set = truth({0.03, 0.5}, {0.009, 0.006}, -0.6);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    auto const               market = market_volatilities(calibration, *model_surface(calibration, truth_model));
    std::vector<double> const no_strikes;

    // Everything is built inside evaluate, so each back end starts from the same parameter set;
    // residuals fill roots and vols.
    auto const evaluate = [&]() {
        auto P = calibration_ir_hjm_access::initial_parameter(calibration, market, *settings, correlation_of(2, 0.2), nullptr);
        model_markovian_hjm model(*P, valuation, {}, true, {});
        size_t const        m = targets.size();
        matrix<double>      roots(m, 2, 0.0);
        std::vector<double> vols(m);
        hjm_calibration::objective const fit{targets, no_strikes, market, *settings, *P, model, roots, vols, nullptr, 0};
        // The residual vector holds the m target residuals followed by the r regularisation terms.
        size_t const u = hjm_calibration::number_of_unknowns(*settings, *P);
        size_t const r = hjm_calibration::number_of_regularization_terms(*settings, *P);
        vector<double> x(u), out(m + r);
        // P is mapped to unconstrained coordinates, and each coordinate k is then moved by 0.3
        // sin(k), k = 0 unchanged, so the residuals are taken away from the start.
        hjm_calibration::map_to_R(x, *P, settings->decay_bounds(), settings->volatility_bounds(), true);
        for (size_t k = 0; k < u; ++k)
            x[k] += 0.3 * std::sin(static_cast<double>(k));
        fit.residuals(x, out);
        // The first m residuals must be exactly the volatility misfits, scaled by 1e6, against the
        // vols that residuals wrote.
        for (size_t i = 0; i < m; ++i)
            EXPECT_EQ(out[i], (market[i] - vols[i]) * 1e6);
        // All m + r entries are returned, so the regularisation terms are compared too.
        return std::vector<double>(out.begin(), out.end());
    };
    expect_same_on_every_back_end(evaluate);
}

// The report of the last fit agrees with the returned parameters repriced afresh, and a fit that cannot reach its
// quotes (volatilities above or below what the bounds allow) warns, naming its worst target and misfit.
TEST(calibration_ir_hjm_fit, last_fit_reports_the_misfit_and_warns_on_a_miss)
{
    struct fit_case
    {
        char const*                        name;
        std::function<double(size_t)>      vol;  // by target index; empty: the one-factor truth's
        bool                               misses;
    };
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y", "5Y"}, "7Y", {"2Y"}),
                                         act365);
    // Before any calibrate the report says it has not run.
    EXPECT_FALSE(calibration.last_fit().has_run);
    auto const                truth_set = truth({0.03}, {0.009}, 0.0);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    // The second case asks 50% for every target; the third asks 1bp of target 3 and 80bp of the
    // rest.
    std::vector<fit_case> const cases = {
        {"reachable", {}, false},
        {"50% volatility", [](size_t) { return 0.5; }, true},
        {"below the volatility bound", [](size_t i) { return i == 3 ? 0.0001 : 0.008; }, true},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the truth's surface, which a quote function replaces when one is
        // given.
        auto surface = model_surface(calibration, truth_model);
        if (c.vol)
        {
            std::map<std::pair<double, double>, double> vols;
            for (size_t i = 0; i < calibration.swaptions().size(); ++i)
                vols[{calibration.swaptions()[i]->swaption()->expiry().value(),
                      calibration.swaptions()[i]->swaption()->end().value()}] = c.vol(i);
            surface = std::make_shared<ir_volatility_function const>(
                valuation, [vols](datetime const& e, datetime const& end, double) { return vols.at({e.value(), end.value()}); });
        }
        captured_log log;
        // The log is captured before calibrate so that its warning is collected; 40 iterations are
        // allowed.
        auto const   fitted = calibration.calibrate(surface, correlation_of(1, 0.0), settings_of({.max_iterations = 40}), {},
                                                    nullptr);
        auto const   report = calibration.last_fit();
        auto const   market = market_volatilities(calibration, *surface);
        auto const   model  = model_volatilities(calibration, *fitted);
        double       worst = 0.0, squares = 0.0;
        size_t       worst_index = 0;
        for (size_t i = 0; i < market.size(); ++i)
        {
            // Misfit in basis points: a volatility difference of 0.0001 gives 1bp.
            double const misfit = 1e4 * std::abs(market[i] - model[i]);
            squares += misfit * misfit;
            // A strict comparison keeps the first index on ties, and it stays 0 when every misfit
            // is zero.
            if (misfit > worst)
                std::tie(worst, worst_index) = std::pair{misfit, i};
        }
        EXPECT_TRUE(report.has_run);
        EXPECT_FALSE(report.solver_status.empty());
        EXPECT_GT(report.iterations, 0u);
        EXPECT_EQ(report.targets, market.size());
        // The absolute 1e-9 covers the reachable case, where worst is near zero.
        EXPECT_NEAR(report.worst_misfit_bp, worst, 1e-6 * worst + 1e-9);
        EXPECT_NEAR(report.rms_misfit_bp, std::sqrt(squares / market.size()), 1e-6 * worst + 1e-9);
        auto const& swap = *calibration.swaptions()[worst_index]->swaption();
        if (!c.misses)
        {
            // A reachable fit must come within 1e-4bp and log nothing at all.
            EXPECT_LT(report.worst_misfit_bp, 1e-4);
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        // A miss must exceed 10bp, and worst_target must name the target's index and its expiry
        // and end dates.
        EXPECT_GT(report.worst_misfit_bp, 10.0);
        EXPECT_NE(report.worst_target.find("target " + std::to_string(worst_index) + " ("), std::string::npos);
        EXPECT_NE(report.worst_target.find(swap.expiry().to_string() + " to " + swap.end().to_string()), std::string::npos);
        // Exactly one line, the warning, is logged, and it quotes worst_target.
        ASSERT_EQ(log.lines.size(), 1u);
        for (std::string const& words : std::vector<std::string>{
                 "Warning: ", "calibrate: the fit misses " + report.worst_target + " by ", "bp, beyond the tolerance of 0.1bp"})
            EXPECT_NE(log.lines[0].find(words), std::string::npos) << log.lines[0];
    }
}

// A calibrate that throws, wherever it stops, leaves no report: not the one of the fit before it.
TEST(calibration_ir_hjm_fit, a_fit_that_throws_leaves_no_report)
{
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y"}, "5Y", {}), act365);
    auto const                truth_set = truth({0.03}, {0.009}, 0.0);
    model_markovian_hjm const truth_model(*truth_set, valuation, {}, true, {});
    auto const                surface  = model_surface(calibration, truth_model);
    auto const                settings = settings_of({.max_iterations = 20});
    // A surface that gives NaN for every target.
    auto const no_surface = std::make_shared<ir_volatility_function const>(
        valuation, [](datetime const&, datetime const&, double) { return std::nan(""); });
    struct
    {
        char const*           name;
        std::function<void()> call;
        char const*           words;
    } const cases[] = {
        {"strikes of another count", [&] { calibration.calibrate(surface, correlation_of(1, 0.0), settings, {0.02}, nullptr); },
         "strike has different size than swaptions!"},
        {"no settings", [&] { calibration.calibrate(surface, correlation_of(1, 0.0), nullptr, {}, nullptr); },
         "calibration settings are null!"},
        {"a NaN market volatility",
         [&] { calibration.calibrate(no_surface, correlation_of(1, 0.0), settings, {}, nullptr); },
         "must be a positive finite number, got nan"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fit that succeeds comes first each time, so a stale report would still show has_run.
        calibration.calibrate(surface, correlation_of(1, 0.0), settings, {}, nullptr);
        ASSERT_TRUE(calibration.last_fit().has_run);
        testing::expect_refused(c.call, "calibrate", c.words);
        // After the throw, every field of the report must be back to its empty state.
        auto const report = calibration.last_fit();
        EXPECT_FALSE(report.has_run);
        EXPECT_TRUE(report.solver_status.empty());
        EXPECT_EQ(report.iterations, 0u);
        EXPECT_EQ(report.targets, 0u);
        EXPECT_TRUE(report.worst_target.empty());
    }
}
}  // namespace
}  // namespace quvira
