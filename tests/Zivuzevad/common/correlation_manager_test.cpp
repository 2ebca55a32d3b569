#include <gtest/gtest.h>

#include "Zivuzevad/common/correlation_manager.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using test::json;
using ids_t = correlation_manager::id_list;

// c(i, j) = 10 i + j, so that every element says where it came from.
matrix<double> numbered(size_t rows, size_t columns)
{
    matrix<double> c(rows, columns);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j)
            c(i, j) = 10.0 * i + j;
    return c;
}

void expect_check(std::function<void()> const& action, char const* function, int line, std::string const& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no failure; expected " << message;
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), function);
        EXPECT_EQ(e.file(), "Zivuzevad/common/correlation_manager");
        EXPECT_EQ(e.line(), line);
        EXPECT_EQ(e.message(), message);
    }
}

class CorrelationManager : public ::testing::Test
{
protected:
    std::shared_ptr<diffusion_id const> a = test::make_rate_id("OIS", "EUR");
    std::shared_ptr<diffusion_id const> b = test::make_rate_id("OIS", "USD");
    std::shared_ptr<diffusion_id const> x = test::make_rate_id("LIBOR", "GBP");
    correlation_manager                 manager{datetime(45000.0), {a, b}, {2, 1}, numbered(3, 3)};
};

TEST_F(CorrelationManager, ValidateChecksInOrder)
{
    struct Case
    {
        ids_t               ids;
        std::vector<size_t> factors;
        int                 line;
        std::string         message;
    };
    Case const cases[] = {
        {{}, {}, 139, "ids_ are empty!"},
        {{a}, {}, 140, "factors are empty!"},
        {{a, b, x},
         {1, 2},
         146,
         "Expected ids_.size() == factors_.size() to be true, but got false.  factors size 2 is different from ids "
         "size 3"},
        {{a, nullptr}, {1, 1}, 147, "ids_ holds a null identifier at position 1"},
    };
    for (auto const& c : cases)
        expect_check([&] { correlation_manager(datetime(1.0), c.ids, c.factors, numbered(2, 2)); }, "validate", c.line,
                     c.message);
}

TEST_F(CorrelationManager, BlocksFollowTheListsInTheManagersFactorOrder)
{
    test::expect_matrix_eq(manager.pair_correlation_matrix({b}, {a}), matrix<double>{{20.0, 21.0}});
    test::expect_matrix_eq(manager.pair_correlation_matrix({a, b}, {a, b}), numbered(3, 3));
    test::expect_matrix_eq(manager.pair_correlation_matrix({b, b}, {b, a}),
                           matrix<double>{{22.0, 20.0, 21.0}, {22.0, 20.0, 21.0}});

    auto const none = manager.pair_correlation_matrix({}, {b});
    EXPECT_EQ(none.rows(), 0u);
    EXPECT_EQ(none.columns(), 1u);
    EXPECT_EQ(none.data(), nullptr);

    // An identifier is found by identity, whichever object carries it.
    auto const same_as_b = test::make_rate_id("OIS", "USD");
    EXPECT_EQ(manager.number_of_factors(same_as_b), 1u);
    EXPECT_EQ(manager.id(1), b);

    correlation_manager with_zero(datetime(1.0), {a, x, b}, {2, 0, 1}, numbered(3, 3));
    test::expect_matrix_eq(with_zero.pair_correlation_matrix({x, b}, {a, x}), matrix<double>{{20.0, 21.0}});
}

TEST_F(CorrelationManager, UnknownIdentifiersAndShortCorrelationsFail)
{
    expect_check([&] { manager.pair_correlation_matrix({}, {x}); }, "find", 115, " id not fount in the list");
    expect_check([&] { manager.number_of_factors(nullptr); }, "find", 115, " id not fount in the list");
    expect_check([&] { manager.id(2); }, "id", 160, "identifier 2 asked of a manager of 2");

    correlation_manager short_one(datetime(1.0), {a, b}, {2, 1}, numbered(3, 2));
    expect_check([&] { short_one.pair_correlation_matrix({a}, {b}); }, "pair_correlation_matrix", 174,
                 "correlation of 3 x 2 does not cover the 3 factors of the identifiers");
}

TEST_F(CorrelationManager, IdentifiersPersistThroughTheirRegisteredFunctions)
{
    auto const written = std::make_shared<correlation_manager const>(manager);
    auto const text    = correlation_manager::json_to_string(written);
    auto const j       = json::parse(text);
    std::vector<std::string> keys;
    for (auto const& [k, v] : j.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Class", "valuation_date", "factors", "correlation", "ids"}));
    EXPECT_EQ(j["valuation_date"], 45000.0);
    EXPECT_EQ(j["factors"], json::parse("[2, 1]"));
    EXPECT_EQ(j["ids"][1]["Class"], "quvira::diffusion_ir_id");
    EXPECT_EQ(j["ids"][1]["id"]["ccy"]["ccy"], "USD");

    auto const json_path   = test::temp_path("m.json");
    auto const binary_path = test::temp_path("m.bin");
    correlation_manager::write_to_json(json_path, written);
    correlation_manager::write_to_binary(binary_path, written);
    for (auto const& back :
         {correlation_manager::read_from_json(json_path), correlation_manager::read_from_binary(binary_path)})
    {
        EXPECT_EQ(correlation_manager::json_to_string(back), text);
        EXPECT_EQ(back->valuation_date(), datetime(45000.0));
        ASSERT_EQ(back->ids().size(), 2u);
        EXPECT_TRUE(*back->id(0) == *a);
        EXPECT_NE(dynamic_cast<diffusion_ir_id const*>(back->id(1).get()), nullptr);
        test::expect_matrix_eq(back->pair_correlation_matrix({a, b}, {a, b}), numbered(3, 3));
    }
}

// Assembled item by item in the documented order and widths: each identifier's class name comes
// twice, once from the manager and once opening the identifier's own form.
TEST_F(CorrelationManager, ReadsAHandAssembledBinaryStream)
{
    multi_process_stream s;
    s << std::string("quvira::correlation_manager") << 45000.0 << 2u << 2ull << 1ull << 3ull << 3ull;
    auto const c = numbered(3, 3);
    s.Push(c.data(), 9);
    s << 2u;
    for (char const* ccy : {"EUR", "USD"})
        s << std::string("quvira::diffusion_ir_id") << std::string("quvira::diffusion_ir_id")
          << std::string("quvira::discount_id") << std::string("quvira::discount_definition") << std::string("OIS")
          << std::string("quvira::currency") << std::string(ccy);
    auto const back = correlation_manager::read_from_binary(test::write_bytes("m.bin", s.GetRawData()));
    EXPECT_EQ(correlation_manager::json_to_string(back),
              correlation_manager::json_to_string(std::make_shared<correlation_manager const>(manager)));

    auto const path = test::temp_path("again.bin");
    correlation_manager::write_to_binary(path, back);
    EXPECT_EQ(test::read_bytes(path), s.GetRawData());
}

// An identifier whose class cannot be read would be left null and its binary body unread, misreading
// everything after it: the read fails instead, naming the class.
TEST_F(CorrelationManager, IdentifiersOfUnreadableClassesFailTheRead)
{
    json record = json::parse(correlation_manager::json_to_string(std::make_shared<correlation_manager const>(manager)));
    for (char const* cls : {"quvira::diffusion_unknown_id", "quvira::measure"})
    {
        json r             = record;
        r["ids"][0]["Class"] = cls;
        auto const path      = test::write_text("m.json", json{{"root", r}}.dump());
        test::expect_error([&] { correlation_manager::read_from_json(path); },
                           std::string("class \"") + cls + "\" is not registered as a quvira::diffusion_id");
    }

    multi_process_stream s;
    s << std::string("quvira::correlation_manager") << 1.0 << 1u << 1ull << 1ull << 1ull;
    double const one = 1.0;
    s.Push(&one, 1);
    s << 1u << std::string("quvira::unknown_id") << std::string("quvira::unknown_id");
    auto const path = test::write_bytes("m.bin", s.GetRawData());
    test::expect_error([&] { correlation_manager::read_from_binary(path); },
                       "class \"quvira::unknown_id\" is not registered as a quvira::diffusion_id");
}

TEST_F(CorrelationManager, StoredEmptyReadsAsADefaultManager)
{
    auto const empty = correlation_manager::read_from_json(test::write_text("m.json", R"({"root": {"Class": "empty"}})"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->ids().empty());
    // Written again it is a record of empty lists, which its check then refuses on reading.
    auto const j = json::parse(correlation_manager::json_to_string(empty));
    EXPECT_TRUE(j.at("factors").is_null());
    EXPECT_TRUE(j.at("ids").is_null());
    expect_check([&] { correlation_manager::read_from_json(test::write_text("m.json", json{{"root", j}}.dump())); },
                 "validate", 139, "ids_ are empty!");
}
}  // namespace
}  // namespace quvira
