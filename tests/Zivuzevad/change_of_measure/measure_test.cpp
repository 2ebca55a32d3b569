#include <gtest/gtest.h>

#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
using test::json;
using test::write_text;

std::shared_ptr<measure const> read_measure(std::string const& record)
{
    return measure::read_from_json(write_text("m.json", R"({"root": )" + record + "}"));
}

TEST(Measure, RequiresADiscountIdentifier)
{
    try
    {
        measure m(nullptr);
        FAIL() << "a null identifier was accepted";
    }
    catch (Error const& e)
    {
        EXPECT_EQ(e.function(), "validate");
        EXPECT_EQ(e.file(), "Zivuzevad/change_of_measure/measures");
        EXPECT_EQ(e.line(), 40);
        EXPECT_EQ(e.message(), "invalide discount_id!");
    }
    auto const id = test::make_discount_id("OIS", "EUR");
    EXPECT_EQ(measure(id).id(), id);
}

TEST(Measure, JsonFormAndEmptyMarkers)
{
    auto const m = std::make_shared<measure const>(test::make_discount_id("OIS", "EUR"));
    EXPECT_EQ(measure::json_to_string(m), R"({
  "Class": "quvira::measure",
  "id": {
    "Class": "quvira::discount_id",
    "id": {
      "Class": "quvira::discount_definition",
      "id": "OIS"
    },
    "ccy": {
      "Class": "quvira::currency",
      "ccy": "EUR"
    }
  }
})");
    EXPECT_EQ(measure::json_to_string(nullptr), "{\n  \"Class\": \"empty\"\n}");
    auto const no_currency = std::make_shared<measure const>(
        std::make_shared<discount_id const>(std::make_shared<discount_definition const>(key("OIS")), nullptr));
    EXPECT_EQ(json::parse(measure::json_to_string(no_currency))["id"]["ccy"], json::parse(R"({"Class": "empty"})"));

    auto const back = read_measure(measure::json_to_string(m));
    EXPECT_EQ(*back->id(), *m->id());
    EXPECT_EQ(back->id()->id()->to_string(), "OIS");
    EXPECT_EQ(back->id()->ccy()->to_string(), "EUR");

    // A stored "empty" measure is a default one: no identifier, and no check.
    EXPECT_EQ(read_measure(R"({"Class": "empty"})")->id(), nullptr);
    // An "empty" identifier still reads as an object, so the measure passes its check.
    auto const hollow = read_measure(R"({"Class": "quvira::measure", "id": {"Class": "empty"}})");
    ASSERT_NE(hollow->id(), nullptr);
    EXPECT_EQ(hollow->id()->id(), nullptr);
    EXPECT_EQ(hollow->id()->ccy(), nullptr);
    // An "empty" part inside an identifier reads as a default part, and the identifier is still set up.
    auto const partial = read_measure(
        R"({"Class": "quvira::measure", "id": {"Class": "quvira::discount_id", "id": {"Class": "empty"},
            "ccy": {"Class": "quvira::currency", "ccy": "USD"}}})");
    EXPECT_EQ(partial->id()->id()->to_string(), "");
    EXPECT_EQ(partial->id()->hash(), discount_id(partial->id()->id(), partial->id()->ccy()).hash());
}

// Assembled item by item in the documented order, independently of the writer.
TEST(Measure, ReadsAHandAssembledBinaryStream)
{
    multi_process_stream s;
    s << std::string("quvira::measure") << std::string("quvira::discount_id")
      << std::string("quvira::discount_definition") << std::string("SOFR") << std::string("quvira::currency")
      << std::string("USD");
    auto const m = measure::read_from_binary(test::write_bytes("m.bin", s.GetRawData()));
    EXPECT_EQ(m->id()->to_string(), "SOFR_USD");

    auto const path = test::temp_path("again.bin");
    measure::write_to_binary(path, m);
    EXPECT_EQ(test::read_bytes(path), s.GetRawData());
}

TEST(MeasureId, EveryMeasureIdIsTheSameIdentifier)
{
    auto const stored = measure_id::read_from_json(write_text("i.json", R"({"root": {"Class": "x", "state": 5}})"));
    measure_id const fresh;
    EXPECT_EQ(fresh.hash(), key("measure_id").hash());
    EXPECT_EQ(stored->hash(), fresh.hash());
    EXPECT_EQ(stored->to_string(), "");
    EXPECT_TRUE(*stored == fresh);
    EXPECT_EQ(measure_id::json_to_string(std::make_shared<measure_id const>()),
              "{\n  \"Class\": \"quvira::measure_id\",\n  \"state\": 0\n}");
}

TEST(MeasureId, StateFormsInJsonAndBinary)
{
    for (char const* state : {"2.9", "true", "-4"})
    {
        auto const m = measure_id::read_from_json(
            write_text("i.json", std::string(R"({"root": {"Class": "quvira::measure_id", "state": )") + state + "}}"));
        auto const j = json::parse(measure_id::json_to_string(m));
        EXPECT_EQ(j.at("state"), std::string(state) == "2.9" ? 2 : std::string(state) == "true" ? 1 : -4) << state;
    }
    test::expect_field_error([] { measure_id::read_from_json(write_text("i.json", R"({"root": {"Class": "a", "state": "0"}})")); },
                             "root.state", "type_error.302");

    auto const path = test::temp_path("i.bin");
    measure_id::write_to_binary(path, std::make_shared<measure_id const>());
    multi_process_stream expected;
    expected << std::string("quvira::measure_id") << 0;
    EXPECT_EQ(test::read_bytes(path), expected.GetRawData());
}
}  // namespace
}  // namespace quvira
