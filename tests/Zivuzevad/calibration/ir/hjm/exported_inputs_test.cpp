/*
 * Checks that exported entry points refuse null objects and arrays too small for the model state,
 * raising an `Error` that names the function, the source file and a fragment of the message. Each
 * case is a closure over shared two-factor objects; the loop runs it, fails if it returns, and
 * matches the caught error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm.h"
#include "spread_option_support.h"

namespace quvira
{
namespace
{
using namespace spread_test;
using ::quvira::calibration_test::target;

struct refused_call
{
    char const*           name;
    std::function<void()> call;
    std::string           function;
    std::string           file;
    std::string           key_words;  // a fragment the message must contain
};

// Source paths matched against `Error::file()` for the spread option, the driver and the swaption
// target.
std::string const spread_file  = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_spread_option";
std::string const driver_file  = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm";
std::string const target_file  = "Zivuzevad/calibration/ir/hjm/calibration_ir_hjm_swaption";

// What the exported entry points are handed from outside: null objects and arrays sized below the state are
// refused with an error that names the function and what is wrong, instead of reading or writing past them.
TEST(calibration_ir_hjm_exported, refuse_null_objects_and_short_arrays)
{
    auto const     option = spread_option("1Y");
    auto const     model  = two_factors();
    auto const&    spread = *option.calibration_spread_option();
    auto const     D      = calibration_ir_hjm_spread_option_access::decomposition(option, *model);
    // Number of discount factors of the spread, used to size the reference-root price array.
    size_t const   n      = spread.dfs().size();
    // `root` matches the two-factor state; `one` is a single entry too short for it.
    vector<double> root(2, 0.0), one(1, 0.0);
    auto const     swaption = target(flat_curve(0.03), "1Y", "5Y", "1Y");
    // Wraps the model's parameter set with a no-op deleter, so the `shared_ptr` never deletes what
    // `model` owns.
    std::shared_ptr<parameter_markovian_hjm const> const parameters(model.parameter.get(), [](auto const*) {});
    // Builds an annuity call with gradient length g, Hessian h x h and tensor t x t x t; each case
    // shrinks one below the state size of 2.
    auto const annuity = [&](size_t g, size_t h, size_t t) {
        return [&, g, h, t] {
            tensor<double> T({t, t, t});
            matrix<double> H(h, h);
            vector<double> first(g);
            option.annuity_approximation(T, H, first, root, D, spread.long_swap());
        };
    };
    // Builds a reference-root call with the given direction and sensitivity array length.
    auto const reference = [&](vector<double> const& direction, size_t sensitivities) {
        return [&, sensitivities] {
            std::vector<double> P(n), A(sensitivities);
            option.reference_root(root, P, A, direction, D, 0.0);
        };
    };
    datetime const expiry = after(valuation, "1Y");

    std::vector<refused_call> const cases = {
        {"CMS driver, null parameters",
         [&] { calibration_ir_hjm::cms_spread_pricing_experimental(valuation, expiry, nullptr, flat_curve(0.03), true); },
         "cms_spread_pricing_experimental", driver_file, "parameters are null!"},
        {"CMS driver, expiry on the valuation date",
         [&] { calibration_ir_hjm::cms_spread_pricing_experimental(valuation, valuation, parameters, flat_curve(0.03), true); },
         "cms_spread_pricing_experimental", driver_file, "must come after the valuation date"},
        {"CMS driver, expiry before the valuation date",
         [&] {
             // Expiry and valuation swapped, so the expiry falls before the valuation date.
             calibration_ir_hjm::cms_spread_pricing_experimental(expiry, valuation, parameters, flat_curve(0.03), false);
         },
         "cms_spread_pricing_experimental", driver_file, "must come after the valuation date"},
        {"CMS driver, expiry on the curve's valuation date",
         [&] {
             // The curve's valuation date lies 30 days after the valuation argument, so the expiry
             // falls on the curve's date and gives time 0.
             calibration_ir_hjm::cms_spread_pricing_experimental(valuation - 30.0, valuation, parameters, flat_curve(0.03),
                                                                 true);
         },
         "cms_spread_pricing_experimental", driver_file, "curve's valuation date, got a time of 0"},
        {"swaption adjoint, null array",
         [&] { swaption.value_aad(1.0, 0.03, *model, root, nullptr); }, "value_aad", target_file, "adjoints array is null"},
        {"annuity, g short", annuity(1, 2, 2), "annuity_approximation", spread_file, "got 2, 1, 2 x 2"},
        {"annuity, H short", annuity(2, 1, 2), "annuity_approximation", spread_file, "got 2, 2, 1 x 1"},
        {"annuity, T short", annuity(2, 2, 1), "annuity_approximation", spread_file, "with g, H and T"},
        {"annuity, null swap",
         [&] {
             tensor<double> T({2, 2, 2});
             matrix<double> H(2, 2);
             vector<double> g(2);
             // Correctly sized arrays, so only the null swap is wrong.
             option.annuity_approximation(T, H, g, root, D, nullptr);
         },
         "annuity_approximation", spread_file, "swap is null!"},
        {"Henrard, no rows",
         [&] {
             vector<double> state(2);
             // A decomposition with no rows, though one row per date of the spread is required.
             option.value_henrard_experimental(0.01, 0.01, matrix<double>(0, 2), state, true);
         },
         "value_henrard_experimental", spread_file, "one per date of the spread, got 0"},
        {"reference root, short direction", reference(one, n), "reference_root", spread_file, "got 2, 1 and"},
        {"reference root, short sensitivities", reference(root, 1), "reference_root", spread_file, "got 2, 2 and 1"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            c.call();
            // Returning normally means the bad input was accepted.
            ADD_FAILURE() << "accepted";
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), c.function);
            EXPECT_EQ(e.file(), c.file);
            EXPECT_NE(e.message().find(c.key_words), std::string::npos) << e.message();
        }
    }
}
}  // namespace
}  // namespace quvira
