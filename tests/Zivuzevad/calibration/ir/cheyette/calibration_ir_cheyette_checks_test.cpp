/*
 * Checks how the Cheyette swaption-smile calibration refuses bad input and how it treats the
 * caller's HJM parameter set. In the first test, each row of a table changes one part of an
 * otherwise valid call: the settings, the smile, the starting parameters or the target
 * configuration. Each row is run on a fresh calibration and must fail in `calibrate` with the
 * expected source location and message. Null surface, settings and parameters are checked after
 * the table. The second test shows that only the overload taking a mutable set writes results
 * back, and only when the fit succeeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calibration_ir_cheyette_fixture.h"
#include "support/expect_error.h"

namespace quvira
{
using namespace cheyette_calibration_test;
using testing::expect_error_at;

namespace
{
// Source path that `expect_error_at` compares with the origin reported by each refusal.
char const* const file = "Zivuzevad/calibration/ir/cheyette/calibration_ir_cheyette";
// NaN stands in for a bound, a smile value, a tolerance and a strike; each of these must be
// refused.
double const      nan  = std::numeric_limits<double>::quiet_NaN();

// Swaptions from 1Y and 2Y into 3Y at 2%, 3% and 4%.
auto const two_coterminals = targets({"1Y", "2Y"}, "3Y", {{0.02, 0.03, 0.04}, {0.02, 0.03, 0.04}}, false, true);

double linear_smile(double K)
{
    return 0.008 + 0.05 * (K - 0.03);
}

// Defaults form a call that passes every check: a linear smile, default settings, volatility dates
// at 1Y and 2Y matching the two co-terminal expiries, and the two co-terminal targets. Rows
// override only the fields they name.
struct bad_call
{
    char const*                                                 name;
    std::function<double(double)>                               smile_of_strike = linear_smile;
    settings_choice                                             settings        = {};
    std::shared_ptr<parameter_markovian_hjm const>              parameters = hjm_set(0.03, {0.008, 0.008}, {at(1), at(2)});
    std::shared_ptr<calibration_ir_targets_configuration const> configuration = two_coterminals;
    // Where the calibration source reports the refusal; checked together with the message.
    int                                                         line;
    // Several rows give only part of a message, such as its start or its tail.
    std::string                                                 message;
};
}  // namespace

TEST(calibration_ir_cheyette_calibrate, argument_market_and_residual_checks)
{
    // Speeds are 1 x 2, so the parameters carry two factors, which the calibration refuses.
    auto const two_factors = std::make_shared<parameter_markovian_hjm const>(
        matrix<double>(1, 2, 0.03), matrix<double>(2, 2, 0.008), matrix<double>{{1.0, 0.0}, {0.0, 1.0}},
        std::vector<datetime>{valuation}, std::vector<datetime>{at(1), at(2)}, act365, MEAN_REVERSION_SPEED);
    // In "smile with equal ends", 2% and 4% both quote 0.008, so the skew read from the ends is
    // -0. In "flat market", every strike quotes 0.008.
    std::vector<bad_call> const cases = {
        {.name = "one decay bound", .settings = {.decay = {0.05}}, .line = 34,
         .message = "decay bounds need two entries, got 1"},
        {.name = "equal volatility bounds", .settings = {.volatility = {0.01, 0.01}}, .line = 35,
         .message = "volatility bounds must be two different finite numbers"},
        {.name = "NaN skew bound", .settings = {.skew = {nan, 1.0}}, .line = 36, .message = "skew bounds must be"},
        {.name = "negative iterations", .settings = {.max_iterations = -1}, .line = 38,
         .message = "max_iterations must not be negative, got -1"},
        {.name = "two factors", .parameters = two_factors, .line = 40,
         .message = "fits one factor, the HJM parameters have 2"},
        {.name = "no targets", .configuration = targets({"1Y"}, "3Y", {}, false, false), .line = 43,
         .message = "no targets"},
        // The model has a variance on its volatility dates only.
        {.name = "expiry off the volatility dates", .parameters = hjm_set(0.03, {0.008, 0.008}, {at(1), at(3)}),
         .line = 89, .message = "the expiry of target 1 (expiry " + at(2).to_string() + ") is not a volatility date"},
        {.name = "smile with equal ends", .smile_of_strike = [](double K) { return K == 0.03 ? 0.009 : 0.008; },
         .line = 101, .message = "the starting skew of target 0 (expiry " + at(1).to_string() + ") is -0"},
        {.name = "flat market", .smile_of_strike = [](double) { return 0.008; }, .line = 107,
         .message = "no target is quoted at two different volatilities"},
        // Caplets and co-terminals on 1Y and 2Y: four skews for two dates.
        {.name = "more skews than volatility dates",
         .configuration = targets({"1Y", "2Y"}, "3Y", std::vector<std::vector<double>>(4, {0.02, 0.04}), true, true),
         .line = 109, .message = "4 targets give a starting skew but the HJM parameters have only 2 volatility dates"},
        // Market volatilities that no model reaches are refused before the fit, naming the target and the value.
        {.name = "no market volatility", .smile_of_strike = [](double K) { return K == 0.03 ? nan : linear_smile(K); },
         .line = 70, .message = "the market volatility at strike 0.03 of target 0 (expiry " + at(1).to_string() +
                                 ") must be a positive finite number, got nan"},
        {.name = "zero first volatility", .smile_of_strike = [](double K) { return K == 0.02 ? 0.0 : 0.008; },
         .line = 70, .message = "at strike 0.02 of target 0 (expiry " + at(1).to_string() + ") must be a positive finite number, got 0"},
        {.name = "negative volatility", .smile_of_strike = [](double K) { return K == 0.04 ? -0.002 : 0.008; },
         .line = 70, .message = "at strike 0.04 of target 0 (expiry " + at(1).to_string() + ") must be a positive finite number, got -0.002"},
        {.name = "infinite volatility", .smile_of_strike = [](double) { return std::numeric_limits<double>::infinity(); },
         .line = 70, .message = "must be a positive finite number, got inf"},
        {.name = "NaN tolerance", .settings = {.tolerance = nan}, .line = 45,
         .message = "tolerance must be a finite number of at least 0, got nan"},
        {.name = "one empty strike list", .configuration = targets({"1Y", "2Y"}, "3Y", {{0.02, 0.03}, {}}, false, true),
         .line = 50, .message = "target 1 (expiry " + at(2).to_string() + ") has no strikes to fit"},
        {.name = "every strike list empty", .configuration = targets({"1Y", "2Y"}, "3Y", {{}, {}}, false, true),
         .line = 50, .message = "target 0 (expiry " + at(1).to_string() + ") has no strikes to fit"},
        {.name = "NaN strike", .configuration = targets({"1Y", "2Y"}, "3Y", {{0.02, 0.03}, {0.02, nan}}, false, true),
         .line = 53, .message = "the strikes of target 1 (expiry " + at(2).to_string() + ") must be finite, got nan"},
    };
    for (auto const& c : cases)
    {
        // Names the failing row in any assertion message.
        SCOPED_TRACE(c.name);
        // A new calibration per row keeps one refusal from affecting the next.
        calibration_ir_cheyette const calibration(valuation, curve, c.configuration, act365);
        expect_error_at([&] { calibration.calibrate(smile(c.smile_of_strike), settings_of(c.settings), c.parameters); },
                        {"calibrate", file, c.line, c.message});
    }

    // The table always wraps a smile function into a surface, so null arguments are checked
    // separately.
    calibration_ir_cheyette const calibration(valuation, curve, two_coterminals, act365);
    auto const                    hjm = hjm_set(0.03, {0.008, 0.008}, {at(1), at(2)});
    auto const                    settings = settings_of({});
    expect_error_at([&] { calibration.calibrate(nullptr, settings, hjm); },
                    {"calibrate", file, 29, "the volatility surface is null!"});
    expect_error_at([&] { calibration.calibrate(smile(linear_smile), nullptr, hjm); },
                    {"calibrate", file, 31, "calibration settings are null!"});
    expect_error_at(
        [&] {
            // An explicitly typed pointer to const sends the null set through the reading
            // overload.
            calibration.calibrate(smile(linear_smile), settings, std::shared_ptr<parameter_markovian_hjm const>());
        },
        {"calibrate", file, 33, "the starting HJM parameters are null!"});
}

// The const overload reads the caller's set only; the mutable one writes the fitted values into it, and only when
// the fit succeeds.
TEST(calibration_ir_cheyette_calibrate, the_callers_set_is_written_only_through_the_mutable_overload)
{
    calibration_ir_cheyette const calibration(valuation, curve, two_coterminals, act365);
    // One iteration keeps the run short but still moves the parameters, as checked below.
    auto const                    settings = settings_of({.max_iterations = 1});
    auto const                    surface  = smile(linear_smile);

    auto const                start  = hjm_set(0.03, {0.008, 0.008}, {at(1), at(2)});
    std::vector<double> const before = state_of(*start);
    // Converting to a pointer to const selects the overload that only reads `start`.
    auto const                read   = calibration.calibrate(surface, settings, std::shared_ptr<parameter_markovian_hjm const>(start));
    // The reading overload left the caller's set untouched, while its result differs from the
    // start.
    EXPECT_EQ(state_of(*start), before);
    EXPECT_NE(state_of(*read->parameters()), before);

    // Passed as is, `start` selects the overload that writes the fitted values back.
    auto const written = calibration.calibrate(surface, settings, start);
    EXPECT_EQ(state_of(*start), state_of(*written->parameters()));
    // Both runs start from the same values, because the first run did not change `start`, so both
    // give the same fit.
    EXPECT_EQ(state_of(*written->parameters()), state_of(*read->parameters()));

    // A new set is needed because `start` now holds fitted values.
    auto const kept = hjm_set(0.03, {0.008, 0.008}, {at(1), at(2)});
    // A NaN at the money is refused by the market check, so the fit fails.
    auto const nan_at_the_money = smile([](double K) { return K == 0.03 ? nan : linear_smile(K); });
    EXPECT_ANY_THROW(calibration.calibrate(nan_at_the_money, settings, kept));
    // The failed call leaves the set as `hjm_set` built it, equal to the earlier snapshot.
    EXPECT_EQ(state_of(*kept), before);
}
}  // namespace quvira
