#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/error.h"
#include "Zivuzevad/calibration/settings/calibration_ir_targets_configuration.h"
#include "calibration_access.h"
#include "calibration_fixture.h"

namespace quvira
{
using namespace calibration_test;

namespace
{
// A date written as tenors applied in turn from the valuation date: "5Y+2Y".
datetime on(std::string const& chain)
{
    datetime           d = valuation;
    std::istringstream in(chain);
    for (std::string t; std::getline(in, t, '+');)
        d = after(d, t);
    return d;
}

std::vector<datetime> on(std::vector<std::string> const& chains)
{
    std::vector<datetime> out;
    for (auto const& c : chains)
        out.push_back(on(c));
    return out;
}

std::vector<tenor> tenors(std::vector<std::string> const& texts)
{
    std::vector<tenor> out;
    for (auto const& t : texts)
        out.emplace_back(t);
    return out;
}

struct targets_case
{
    char const*                                      name;
    std::vector<std::string>                         expiries;
    std::string                                      coterminal;
    std::vector<std::string>                         cms_tenors;
    bool                                             caplets, coterminals, cms;
    std::vector<std::pair<std::string, std::string>> targets;  // (start, end) in construction order
    std::vector<std::string>                         volatilities_dates, decays_dates;
};

std::vector<targets_case> const cases = {
    {"nothing included", {"1Y", "2Y"}, "5Y", {"2Y"}, false, false, false, {}, {}, {}},
    {"no expiries", {}, "5Y", {"2Y"}, true, true, true, {}, {}, {"5Y"}},
    {"every expiry at or after the co-terminal date", {"5Y", "7Y"}, "5Y", {}, false, true, false, {}, {}, {"5Y"}},
    {"caplets alone", {"2Y", "1Y"}, "5Y", {}, true, false, false,
     {{"2Y", "2Y+6M"}, {"1Y", "1Y+6M"}}, {"1Y", "2Y"}, {"1Y", "1Y+6M", "2Y", "2Y+6M"}},
    {"an expiry on the co-terminal date, all kinds, out of order", {"5Y", "1Y"}, "5Y", {"2Y", "1Y"}, true, true, true,
     {{"5Y", "5Y+6M"}, {"1Y", "1Y+6M"}, {"1Y", "5Y"}, {"5Y", "5Y+2Y"}, {"1Y", "1Y+2Y"}, {"5Y", "5Y+1Y"}, {"1Y", "1Y+1Y"}},
     {"1Y", "5Y"}, {"1Y", "1Y+6M", "1Y+1Y", "1Y+2Y", "5Y", "5Y+6M", "5Y+1Y", "5Y+2Y"}},
    {"two expiries on one date", {"12M", "1Y"}, "3Y", {"6M"}, true, true, true,
     {{"1Y", "1Y+6M"}, {"1Y", "1Y+6M"}, {"1Y", "3Y"}, {"1Y", "3Y"}, {"1Y", "1Y+6M"}, {"1Y", "1Y+6M"}},
     {"1Y"}, {"1Y", "1Y+6M", "3Y"}},
};

TEST(calibration_ir_hjm_targets, order_and_date_grids)
{
    auto const curve = flat_curve(0.02);
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto const configuration = std::make_shared<calibration_ir_targets_configuration const>(
            tenor("6M"), tenors(c.expiries), tenor(c.coterminal), tenors(c.cms_tenors),
            std::vector<std::vector<double>>{}, c.caplets, c.coterminals, c.cms);
        calibration_ir_hjm const calibration(valuation, curve, configuration, act365);

        auto const& targets = calibration.swaptions();
        ASSERT_EQ(targets.size(), c.targets.size());
        for (size_t i = 0; i < targets.size(); ++i)
        {
            auto const& swap = *targets[i]->swaption();
            EXPECT_EQ(swap.expiry(), on(c.targets[i].first)) << i;
            EXPECT_EQ(swap.end(), on(c.targets[i].second)) << i;
            EXPECT_EQ(swap.frequency().to_string(), "6M") << i;  // every kind pays at the configured frequency
            EXPECT_EQ(targets[i]->swap_rate(), swap.swap_rate()) << i;
        }
        EXPECT_EQ(calibration_ir_hjm_access::volatilities_dates(calibration), on(c.volatilities_dates));
        EXPECT_EQ(calibration_ir_hjm_access::decays_dates(calibration), on(c.decays_dates));
    }
}

TEST(calibration_ir_hjm_targets, shared_swap_and_bad_input)
{
    auto const target_a = target(flat_curve(0.02), "2Y", "5Y", "1Y");
    calibration_ir_hjm_swaption const target_b(target_a.swaption());
    EXPECT_EQ(target_b.swaption(), target_a.swaption());

    EXPECT_THROW(calibration_ir_hjm_swaption(std::shared_ptr<interest_rate_swap const>{}), Error);
    EXPECT_THROW(calibration_ir_hjm(valuation, flat_curve(0.02), nullptr, act365), Error);
}
}  // namespace
}  // namespace quvira
