#include <gtest/gtest.h>

#include "Zivuzevad/change_of_measure/measure.h"
#include "Zivuzevad/change_of_measure/measure_id.h"
#include "Zivuzevad/record_test_support.h"

namespace quvira
{
namespace
{
// An object without "root" is our error; everything else that is malformed fails at the field where it
// meets the lookup or conversion, naming the field's path and the file.
TEST(Files, MalformedDocumentsAndRecords)
{
    auto read = [](char const* text) { return measure_id::read_from_json(test::write_text("f.json", text)); };
    for (char const* text : {R"({"record": {"Class": "empty"}})", "{}"})
        test::expect_error([&] { read(text); }, "the JSON document has no \"root\" member holding the record");
    test::expect_error([&] { read("{"); }, "cannot parse JSON");

    struct Case
    {
        char const* text;
        char const* path;
        char const* cause;
    };
    Case const cases[] = {
        {"[1]", "root", "type_error.305"},  // the document is not an object
        {"null", "root", "type_error.305"},
        {R"({"root": 5})", "root", "a record is a JSON object, not number"},
        {R"({"root": [{"Class": "empty"}]})", "root", "a record is a JSON object, not array"},
        {R"({"root": {}})", "root.Class", "the key is missing"},
        {R"({"root": null})", "root", "a record is a JSON object, not null"},
        {R"({"root": {"Class": 1}})", "root.Class", "type_error.302"},
        {R"({"root": {"Class": "quvira::measure_id"}})", "root.state", "the key is missing"},
        {R"({"root": {"Class": "quvira::measure_id", "state": [0]}})", "root.state", "type_error.302"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.text);
        test::expect_field_error([&] { read(c.text); }, c.path, c.cause);
    }
}

TEST(Files, NullObjectsAreWrittenAsEmptyAndReadAsDefaultObjects)
{
    EXPECT_EQ(measure_id::json_to_string(nullptr), "{\n  \"Class\": \"empty\"\n}");

    auto const json_path   = test::temp_path("f.json");
    auto const binary_path = test::temp_path("f.bin");
    measure_id::write_to_json(json_path, nullptr);
    measure_id::write_to_binary(binary_path, nullptr);
    multi_process_stream expected;
    expected << std::string("empty");
    EXPECT_EQ(test::read_bytes(binary_path), expected.GetRawData());
    for (auto const& back : {measure_id::read_from_json(json_path), measure_id::read_from_binary(binary_path)})
    {
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(measure_id::json_to_string(back), measure_id::json_to_string(std::make_shared<measure_id const>()));
    }
}

TEST(Files, TruncatedOrSurplusBinaryFiles)
{
    multi_process_stream s;
    s << std::string("quvira::measure_id");
    test::expect_error([&] { measure_id::read_from_binary(test::write_bytes("f.bin", s.GetRawData())); },
                       "binary stream truncated");
    test::expect_error([] { measure_id::read_from_binary(test::write_bytes("f.bin", {})); }, "binary stream truncated");
}

// Keys are bytes; JSON text must be UTF-8, so such a record cannot go to JSON: nlohmann's type_error 316
// from json_to_string, an error (and no file) from write_to_json. The binary form keeps it.
TEST(Files, InvalidUtf8ReachesJsonOnlyAsAnError)
{
    auto const m = std::make_shared<measure const>(test::make_discount_id("OIS", "E\xffR"));
    test::expect_json_error([&] { measure::json_to_string(m); }, 316);
    auto const path = test::temp_path("f.json");
    test::expect_error([&] { measure::write_to_json(path, m); }, "cannot write JSON file");
    EXPECT_FALSE(std::ifstream(path).good());

    auto const binary_path = test::temp_path("f.bin");
    measure::write_to_binary(binary_path, m);
    EXPECT_EQ(measure::read_from_binary(binary_path)->id()->ccy()->to_string(), "E\xffR");
}
}  // namespace
}  // namespace quvira
