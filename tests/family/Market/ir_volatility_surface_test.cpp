#include <gtest/gtest.h>

#include "Market/ir_volatility_function.h"
#include "Market/ir_volatility_table.h"
#include "family/Util/expect_error.h"

namespace quvira
{
namespace
{
datetime const today(2024, 1, 15), e1(2025, 1, 15), end1(2026, 1, 15), end2(2030, 1, 15);

TEST(IrVolatilityTable, QuotesInterpolatedInStrike)
{
    ir_volatility_table const table(today, {{e1, end1, 0.03, 0.0080},
                                            {e1, end1, 0.01, 0.0100},
                                            {e1, end1, 0.02, 0.0090},
                                            {e1, end2, 0.02, 0.0070}});
    EXPECT_EQ(table.volatility(e1, end1, 0.02), 0.0090);
    EXPECT_DOUBLE_EQ(table.volatility(e1, end1, 0.025), 0.0085);
    EXPECT_EQ(table.volatility(e1, end1, -0.05), 0.0100);
    EXPECT_EQ(table.volatility(e1, end1, 0.50), 0.0080);
    EXPECT_EQ(table.volatility(e1, end2, 0.10), 0.0070);
    testing::expect_error([&] { table.volatility(end1, end2, 0.02); }, "volatility", "no volatility quoted");
    testing::expect_error([&] { table.volatility(datetime(), end1, 0.02); }, "volatility", "no volatility quoted");
    testing::expect_error([&] { table.volatility(e1, datetime(), 0.02); }, "volatility", "no volatility quoted");
    testing::expect_error([] { ir_volatility_table(today, {{e1, end1, 0.02, 0.01}, {e1, end1, 0.02, 0.02}}); },
                          "ir_volatility_table", "quoted twice");
    testing::expect_error([] { ir_volatility_table(today, {{datetime(), end1, 0.02, 0.01}}); }, "ir_volatility_table",
                          "two dates");
}

TEST(IrVolatilityTable, RefusesNegativeVolatilities)
{
    struct bad_quote
    {
        double      volatility;
        char const* key_words;
    };
    for (auto const& [volatility, key_words] : {bad_quote{-0.0001, "must not be negative, got -0.0001"},
                                                bad_quote{-1.0, "strike 0.02"}})
    {
        SCOPED_TRACE(volatility);
        testing::expect_error([&] { ir_volatility_table(today, {{e1, end1, 0.01, 0.01}, {e1, end1, 0.02, volatility}}); },
                              "ir_volatility_table", key_words);
    }
    EXPECT_EQ(ir_volatility_table(today, {{e1, end1, 0.02, 0.0}}).volatility(e1, end1, 0.02), 0.0);
}

TEST(IrVolatilityFunction, AnswersFromTheFunction)
{
    ir_volatility_function const surface(
        today, [](datetime const& e, datetime const& end, double k) { return (end - e) * 1e-5 + k; });
    EXPECT_DOUBLE_EQ(surface.volatility(e1, end1, 0.001), 365.0 * 1e-5 + 0.001);
    EXPECT_EQ(surface.valuation_date(), today);
    testing::expect_error([] { ir_volatility_function(today, nullptr); }, "ir_volatility_function", "empty");
}
}  // namespace
}  // namespace quvira
