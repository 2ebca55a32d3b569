#include <gtest/gtest.h>

#include <fstream>

#include "Zivuzevad/parameters/parameter_black_karasinski.h"
#include "Zivuzevad/parameters/parameter_markovian_hjm.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using test::json;

std::shared_ptr<parameter_markovian_hjm> one_factor()
{
    return std::make_shared<parameter_markovian_hjm>(
        matrix<double>{{0.03}, {0.04}}, matrix<double>{{0.01}}, matrix<double>{{1.0}},
        std::vector<datetime>{datetime(45000.0), datetime(45100.0)}, std::vector<datetime>{datetime(45000.0)},
        std::make_shared<day_count_convention const>(), MEAN_REVERSION_SPEED);
}

json black_karasinski_record()
{
    auto const bk = std::make_shared<parameter_black_karasinski const>(
        one_factor(), std::vector<double>{-3.5}, std::vector<datetime>{datetime(45300.0)}, 7, 11);
    return json::parse(parameter_black_karasinski::json_to_string(bk));
}
}  // namespace

// A key renamed or missing, a value of the wrong type or shape: each read fails at the field's path,
// naming the class of the record that holds it and the file, whatever the nesting.
TEST(ReadErrors, JsonReadersNameTheFieldItsRecordAndTheFile)
{
    struct Case
    {
        char const* name;
        void (*spoil)(json&);
        char const* path;
        char const* record;
        char const* cause;
    };
    Case const cases[] = {
        {"misspelt list key", [](json& r) { r["parameters"]["decays_datez"] = r["parameters"]["decays_dates"];
                                            r["parameters"].erase("decays_dates"); },
         "root.parameters.decays_dates", "quvira::parameter_markovian_hjm", "the key is missing"},
        {"missing level list", [](json& r) { r.erase("levels_parameter"); }, "root.levels_parameter",
         "quvira::parameter_black_karasinski", "the key is missing"},
        {"decay as a string", [](json& r) { r["parameters"]["decays"]["data"][0][1] = "0.04"; },
         "root.parameters.decays", "quvira::parameter_markovian_hjm", "type must be number, but is string"},
        {"scalar as a list", [](json& r) { r["time_step_in_days"] = json::array({1}); }, "root.time_step_in_days",
         "quvira::parameter_black_karasinski", "type_error.302"},
        {"nested record not an object", [](json& r) { r["parameters"] = 3; }, "root.parameters", "",
         "a record is a JSON object, not number"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.name);
        json record = black_karasinski_record();
        c.spoil(record);
        auto const path = test::write_text("spoilt.json", json{{"root", record}}.dump());
        test::expect_field_error([&] { parameter_black_karasinski::read_from_json(path); }, c.path, c.cause);
        try
        {
            parameter_black_karasinski::read_from_json(path);
        }
        catch (persistence::field_read_error const& e)
        {
            EXPECT_EQ(e.record(), c.record);
            EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
        }
    }
    // Null stays the stored form of an empty list.
    json record              = black_karasinski_record();
    record["levels_parameter"] = nullptr;
    record["levels_parameter_dates"] = nullptr;
    auto const back = parameter_black_karasinski::read_from_json(test::write_text("nulls.json", json{{"root", record}}.dump()));
    EXPECT_TRUE(back->levels_parameter().empty());
}

TEST(ReadErrors, BinaryFileWithBytesAfterItsRecordIsRefused)
{
    auto const path = test::temp_path("trailing.bin");
    parameter_markovian_hjm::write_to_binary(path, one_factor());
    ASSERT_NO_THROW(parameter_markovian_hjm::read_from_binary(path));
    std::ofstream(path, std::ios::binary | std::ios::app).put('\0');
    test::expect_error([&] { parameter_markovian_hjm::read_from_binary(path); },
                       "holds 1 bytes after its record");
}
}  // namespace quvira
