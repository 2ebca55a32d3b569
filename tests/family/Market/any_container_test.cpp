#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "Core/error.h"
#include "Market/any_container.h"
#include "Market/discount_id.h"

namespace quvira
{
namespace
{
struct trade_events : life_cycle_id
{
    std::string to_string() const override { return "trade 7"; }
    size_t      hash() const override { return 7; }
};

std::shared_ptr<discount_id const> ois(char const* ccy)
{
    return std::make_shared<discount_id const>(std::make_shared<discount_definition const>(key("OIS")),
                                               std::make_shared<currency const>(key(ccy)));
}
}  // namespace

TEST(any_container_lookup, market_ids_by_value_life_cycle_ids_by_address)
{
    any_container c;
    c.insert(std::shared_ptr<market_data_id const>(ois("EUR")), std::shared_ptr<market_data const>());
    // Another object naming the same curve finds the entry; another currency does not.
    EXPECT_TRUE(c.contains(std::shared_ptr<market_data_id const>(ois("EUR"))));
    EXPECT_FALSE(c.contains(std::shared_ptr<market_data_id const>(ois("USD"))));
    EXPECT_THROW(c.at(std::shared_ptr<market_data_id const>(ois("USD"))), Error);

    auto const a = std::make_shared<trade_events const>(), b = std::make_shared<trade_events const>();
    c.insert(std::shared_ptr<life_cycle_id const>(a), std::shared_ptr<life_cycle_data const>());
    EXPECT_TRUE(c.contains(std::shared_ptr<life_cycle_id const>(a)));
    EXPECT_FALSE(c.contains(std::shared_ptr<life_cycle_id const>(b)));

    // FNV-1a 64 over the pointer's eight bytes, lowest first.
    void const* p = a.get();
    uint64_t    bits;
    std::memcpy(&bits, &p, 8);
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < 8; ++i)
        h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
    EXPECT_EQ(any_id(std::shared_ptr<life_cycle_id const>(a)).hash(), h);
    EXPECT_NE(any_id(std::shared_ptr<life_cycle_id const>(a)).hash(), any_id(std::shared_ptr<life_cycle_id const>(b)).hash());
    EXPECT_EQ(c.size(), 2u);
}
}  // namespace quvira
