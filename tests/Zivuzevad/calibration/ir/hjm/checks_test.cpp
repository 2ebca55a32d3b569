/*
 * Checks that the HJM calibration refuses bad arguments, market data and settings before fitting,
 * each with an error naming the function, source file, location and what is wrong. The first
 * test's cases are ordered so each one fails only the check it targets, which exercises the order
 * the checks run in. A last test shows that starting values outside their bounds are pulled just
 * inside them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fit_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace calibration_test;
using testing::expect_error_at;

namespace
{
// One rejected call: its inputs and the location and message the error must carry.
struct bad_call
{
    char const*         name;
    std::vector<double> strikes;
    matrix<double>      correlation;
    settings_choice     settings;
    int                 line;
    std::string         message;
};

// A 2x2 matrix with off-diagonals a and b and lower diagonal d.
matrix<double> pair(double a, double b, double d = 1.0)
{
    return matrix<double>{{1.0, a}, {b, d}};
}

TEST(calibration_ir_hjm_calibrate, argument_checks_in_order)
{
    double const eps     = std::numeric_limits<double>::epsilon();
    double const nan     = std::numeric_limits<double>::quiet_NaN();
    char const*  bad     = "correlation matrix is bad!";
    char const*  factors = "Number of factors is inconsistent for the calibration!";
    // The configuration has four targets, so the single strike fails the size check ahead of the
    // non-square correlation. One ulp at 0.3 is eps/4, so the nextafter pair passes symmetry and
    // fails later on the factor count. The 3x3 matrix has determinant -2.888 and perfect
    // correlation is singular; both are refused from the same check.
    std::vector<bad_call> const cases = {
        {"strike count first", {0.01}, matrix<double>(2, 3), {.factors = 2}, 34, "strike has different size than swaptions!"},
        {"not square", {}, matrix<double>(2, 3), {.factors = 2}, 37, bad},
        {"asymmetric by eps", {}, pair(0.3, 0.3 + eps), {.factors = 2}, 41, bad},
        {"asymmetric below eps passes", {}, pair(0.3, std::nextafter(0.3, 1.0)), {.factors = 3}, 63, factors},
        {"beyond one", {}, pair(1.2, 1.2), {.factors = 2}, 46, bad},
        {"diagonal", {}, pair(0.2, 0.2, 1.0 + 1e-15), {.factors = 2}, 48, bad},
        {"not a correlation", {}, matrix<double>{{1.0, 0.9, -0.9}, {0.9, 1.0, 0.9}, {-0.9, 0.9, 1.0}}, {.factors = 3}, 54, bad},
        {"perfectly correlated", {}, pair(1.0, 1.0), {.factors = 2}, 54, bad},
        {"factor count", {}, pair(0.2, 0.2), {.factors = 1}, 63, factors},
        {"no factors", {}, matrix<double>(0, 0), {.factors = 0}, 63, factors},
        {"one decay bound", {}, pair(0.2, 0.2), {.factors = 2, .decay = {0.05}}, 64, "decay bounds need two entries, got 1"},
        {"equal volatility bounds", {}, pair(0.2, 0.2), {.factors = 2, .vols = {0.01, 0.01}}, 65,
         "volatility bounds must be two different finite numbers"},
        {"NaN volatility bound", {}, pair(0.2, 0.2), {.factors = 2, .vols = {nan, 0.01}}, 65, "volatility bounds must"},
        {"negative iterations", {}, pair(0.2, 0.2), {.factors = 2, .max_iterations = -1}, 67,
         "max_iterations must not be negative, got -1"},
    };
    // Flat 0.008 for every target, so only the inputs under test can fail.
    auto const               surface = std::make_shared<ir_volatility_function const>(
        valuation, [](datetime const&, datetime const&, double) { return 0.008; });
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y"}, "3Y", {}), act365);
    char const*              file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm";
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        expect_error_at([&] { calibration.calibrate(surface, c.correlation, settings_of(c.settings), c.strikes, nullptr); },
                        {"calibrate", file, c.line, c.message});
    }
    // Null settings are refused with a valid correlation and no strikes.
    expect_error_at([&] { calibration.calibrate(surface, pair(0.2, 0.2), nullptr, {}, nullptr); },
                    {"calibrate", file, 56, "calibration settings are null!"});
    // With every flag false and no co-terminal tenors the configuration yields no targets, which
    // `calibrate` refuses.
    auto const               nothing = std::make_shared<calibration_ir_targets_configuration const>(
        tenor("1Y"), tenors({"1Y"}), tenor("3Y"), tenors({}), std::vector<std::vector<double>>{}, false, false, false);
    calibration_ir_hjm const empty(valuation, flat_curve(0.02), nothing, act365);
    expect_error_at([&] { empty.calibrate(surface, pair(0.2, 0.2), settings_of({.factors = 2}), {}, nullptr); },
                    {"calibrate", file, 70, "no targets"});
}

// Market data and settings that no fit can use are refused before the fit, naming the target and the value.
TEST(calibration_ir_hjm_calibrate, market_strikes_settings_and_expiries_refused)
{
    struct bad_input
    {
        char const*                             name;
        // Each field defaults to a valid value, so each case breaks one thing.
        std::function<double(datetime const&, datetime const&)> vol = [](datetime const&, datetime const&) { return 0.008; };
        std::vector<double>                     strikes  = {};
        settings_choice                         settings = {};
        std::vector<char const*>                expiries = {"1Y", "2Y"};
        int                                     line;
        std::string                             message;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Targets on 1Y and 2Y into 3Y: caplets 0 and 1, then the swaption 1Y into 3Y and the one-period 2Y into 3Y.
    datetime const y1 = after(valuation, "1Y"), y2 = after(valuation, "2Y"), y3 = after(valuation, "3Y");
    // Error message prefixes naming target 0 and target 2.
    std::string const caplet0 = "target 0 (caplet " + y1.to_string() + " to " + y2.to_string() + ")";
    std::string const swaption2 = "target 2 (swaption " + y1.to_string() + " to " + y3.to_string() + ")";
    auto const swaptions_at = [](double v) {
        // Only the 1Y-to-3Y swaption spans more than 400 days (about 730); caplets and the
        // 2Y-to-3Y swaption span about 365 and keep 0.008, so target 2 is the first bad one.
        return [v](datetime const& e, datetime const& end) { return end - e > 400.0 ? v : 0.008; };
    };
    // A volatility that is NaN everywhere is caught first on target 0; the NaN strike is the third
    // entry, belonging to target 2.
    std::vector<bad_input> const cases = {
        {.name = "NaN volatility", .vol = [nan](datetime const&, datetime const&) { return nan; }, .line = 96,
         .message = "the market volatility of " + caplet0 + " must be a positive finite number, got nan"},
        {.name = "infinite volatility", .vol = swaptions_at(std::numeric_limits<double>::infinity()), .line = 96,
         .message = "the market volatility of " + swaption2 + " must be a positive finite number, got inf"},
        {.name = "negative volatility", .vol = swaptions_at(-0.002), .line = 96, .message = swaption2 + " must be a positive finite number, got -0.002"},
        {.name = "zero volatility", .vol = swaptions_at(0.0), .line = 96, .message = swaption2 + " must be a positive finite number, got 0"},
        {.name = "NaN strike", .strikes = {0.02, 0.02, nan, 0.02}, .line = 87,
         .message = "the strike of " + swaption2 + " must be finite, got nan"},
        {.name = "NaN regularization factor", .settings = {.regularization = nan}, .line = 78,
         .message = "regularization_factor must be a finite number of at least 0, got nan"},
        {.name = "negative tolerance", .settings = {.tolerance = -1.0}, .line = 78,
         .message = "tolerance must be a finite number of at least 0, got -1"},
        {.name = "model type outside the enumeration", .settings = {.type = static_cast<parameter_markovian_hjm_type>(7)},
         .line = 72, .message = "model type must be 0 (mean-reversion speeds) or 1 (piecewise decays), got 7"},
        {.name = "expiry 0D", .expiries = {"0D", "2Y"}, .line = 84,
         .message = "target 0 (caplet " + valuation.to_string() + " to " + y1.to_string() + ") expires on or before"},
        {.name = "expiry -1Y", .expiries = {"1Y", "-1Y"}, .line = 84,
         .message = "target 1 (caplet " + after(valuation, "-1Y").to_string() + " to " + valuation.to_string() +
                    ") expires on or before the valuation date"},
    };
    char const* file = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm";
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto const surface = std::make_shared<ir_volatility_function const>(
            valuation, [&c](datetime const& e, datetime const& end, double) { return c.vol(e, end); });
        // Each case builds its own calibration because the expiries differ between cases.
        calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds(c.expiries, "3Y", {}), act365);
        expect_error_at([&] { calibration.calibrate(surface, correlation_of(1, 0.0), settings_of(c.settings), c.strikes, nullptr); },
                        {"calibrate", file, c.line, c.message});
    }
    // A target alone has no volatility at or before the valuation date either.
    constant_model const model({0.03}, {0.009});
    for (char const* expiry : {"0D", "-1Y"})
    {
        SCOPED_TRACE(expiry);
        // A target expiring on or before the valuation date, a 5Y swap paying yearly.
        auto const     t = target(flat_curve(0.02), expiry, "5Y", "1Y");
        // One-factor state for the single-factor model.
        vector<double> x(1, 0.0);
        expect_error_at([&] { t.implied_volatility(0.02, *model, x, 20, 1e-10); },
                        {"implied_volatility", "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption", 144,
                         "on or before the curve's valuation date"});
    }
}

// Starting values on or beyond their bounds would map to infinite unknowns: they start just inside.
TEST(calibration_ir_hjm_calibrate, starting_values_inside_the_bounds)
{
    // At 0.5 every starting volatility implied from this surface lies above the upper bound.
    auto const               surface = std::make_shared<ir_volatility_function const>(
        valuation, [](datetime const&, datetime const&, double) { return 0.5; });  // far above the bounds
    calibration_ir_hjm const calibration(valuation, flat_curve(0.02), all_kinds({"1Y", "2Y"}, "3Y", {}), act365);
    // Volatility bounds given high-first as 0.03 and 0.001, decay bounds as 0.1 and 0.0.
    auto const               settings = settings_of({.vols = {0.03, 0.001}, .decay = {0.1, 0.0}});
    // The inputs include 0.5 above the bound and -1.0 below it, each to be pulled inside.
    auto const               start = calibration_ir_hjm_access::initial_parameter(calibration, {0.5, 0.5, -1.0, 0.5},
                                                                                  *settings, correlation_of(1, 0.0), nullptr);
    // Pulled to 1e-6 of the bound width inside the upper bound: 0.03 - 1e-6 * (0.03 - 0.001).
    EXPECT_DOUBLE_EQ(start->volatilities()(0, 0), 0.03 - 1e-6 * 0.029);
    EXPECT_DOUBLE_EQ(start->volatilities()(1, 0), 0.03 - 1e-6 * 0.029);
    // The decay starts at 0.05, midway between 0 and 0.1.
    EXPECT_EQ(start->decays()(0, 0), 0.05);
    // A short fit from these starting values must still give finite volatilities below 0.03.
    auto const fitted = calibration.calibrate(surface, correlation_of(1, 0.0), settings_of({.max_iterations = 3}), {}, nullptr);
    for (double const v : fitted->volatilities())
        EXPECT_TRUE(std::isfinite(v) && v < 0.03) << v;
}
}  // namespace
}  // namespace quvira
