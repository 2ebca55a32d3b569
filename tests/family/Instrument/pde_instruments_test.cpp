#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Core/error.h"
#include "Instrument/zero_coupon_bond.h"
#include "Instrument/zero_coupon_bond_option.h"
#include "Market/flat_discount_curve.h"

namespace quvira
{
namespace
{
datetime const start{45000.0}, expiry = start + 365.0, maturity = start + 730.0;
}

// The bond sets its notional whenever the values stand at maturity and leaves them alone elsewhere.
TEST(zero_coupon_bond_steps, notional_at_maturity_only)
{
    zero_coupon_bond const bond(maturity, 100.0);
    EXPECT_EQ(bond.number_of_results(), 1u);
    tensor<double> values({4}, 0.5);
    bond.pre_step(expiry, {}, values);
    bond.post_step(expiry, {}, nullptr, values);
    EXPECT_EQ(values[3], 0.5);
    bond.pre_step(maturity, {}, values);
    EXPECT_EQ(values[0], 100.0);
    values.fill(0.0);
    bond.post_step(maturity, {}, nullptr, values);
    EXPECT_EQ(values[2], 100.0);
}

// At expiry the option slice takes the payoff on the bond slice, the bond scaled by the first market
// datum's discount factor from expiry to maturity when that is a curve.
TEST(zero_coupon_bond_option_steps, payoff_on_the_bond_slice)
{
    auto const curve = std::make_shared<flat_discount_curve const>(start, 0.05, std::make_shared<day_count_convention const>());
    double const forward = std::exp(-0.05);
    struct
    {
        bool                               call;
        std::shared_ptr<market_data const> market;
        double                             scale;
    } const cases[] = {{true, curve, forward}, {false, curve, forward}, {true, nullptr, 1.0}};
    for (auto const& c : cases)
    {
        zero_coupon_bond_option const option(expiry, maturity, 0.95, c.call, 10.0);
        EXPECT_EQ(option.number_of_results(), 2u);
        tensor<double> values({2, 3});
        instrument::market_data_list const market = c.market ? instrument::market_data_list{c.market}
                                                             : instrument::market_data_list{};
        option.pre_step(maturity, market, values);
        EXPECT_EQ(values[2], 1.0);
        EXPECT_EQ(values[3], 0.0);
        values[0] = 0.9, values[1] = 1.0, values[2] = 1.1;
        option.post_step(expiry, market, nullptr, values);
        for (size_t p = 0; p < 3; ++p)
        {
            double const bond = c.scale * values[p];
            EXPECT_DOUBLE_EQ(values[3 + p], 10.0 * std::max(c.call ? bond - 0.95 : 0.95 - bond, 0.0)) << p;
        }
    }
    try
    {
        zero_coupon_bond_option(maturity, expiry, 0.95, true);
        ADD_FAILURE() << "an option expiring after its bond matures was accepted";
    }
    catch (Error const& e)
    {
        EXPECT_NE(std::string(e.message()).find("expiry <= maturity"), std::string::npos);
    }
}
}  // namespace quvira
