/*
 * Checks how random_config builds, writes and reads its random_settings. The constructor's
 * arguments must land in the right settings fields, and the JSON and binary forms must round-trip.
 * "empty" class markers are read at the top level and in the settings. A hand-built binary stream
 * is decoded field by field. Fields of the wrong kind or out of range are refused, as are
 * generator types outside the enumeration. The error must name the function, file, line, field and
 * file path.
 */
#include <gtest/gtest.h>

#include "Zivuzevad/common/random_config.h"
#include "Zivuzevad/record_test_support.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
using test::json;

// Wraps the record under a "root" key and reads it back from a file, so each case goes through the
// same JSON reader as a real file.
std::shared_ptr<random_config const> read_config(std::string const& record)
{
    return random_config::read_from_json(test::write_text("r.json", R"({"root": )" + record + "}"));
}

TEST(RandomConfig, ConstructorPlacesFlagsAndEnumerationsInTheSettings)
{
    // After the batch index come use_shift, then orthogonalization, then the settings' generator
    // type and the device type. random_settings orders them differently: a false full_skip, then
    // generator type, use_shift, device type and orthogonalization last.
    auto const config = std::make_shared<random_config const>(WELL_19937, 42, 1000, 12, 3, 7, true, false, SOBOL, CPU);
    EXPECT_EQ(config->main_generator_type(), WELL_19937);
    auto const s = config->settings();
    EXPECT_EQ(*s, random_settings(42, 1000, 12, 3, 7, false, SOBOL, true, CPU, false));

    auto const j = json::parse(random_config::json_to_string(config));
    // The exact text pins the field order and shows enumerations written as plain integers:
    // WELL_19937 as 2, SOBOL and CPU as 0.
    EXPECT_EQ(j.dump(), R"({"Class":"quvira::random_config","main_generator_type":2,"settings":{"Class":)"
                        R"("quvira::random_settings","seed":42,"number_of_paths_per_batch":1000,)"
                        R"("number_of_simulation_dates":12,"number_of_brownians":3,"batch_index":7,"full_skip":false,)"
                        R"("generator_type":0,"use_shift":true,"type":0,"orthogonalization":false}})");

    // Flipping both flags and changing both enumerations shows each argument reaches its own
    // field, not one that only matched by value.
    auto const flipped = random_config(SOBOL, 1, 2, 3, 4, 5, false, true, MERSENNE_TWISTER, GPU).settings();
    EXPECT_FALSE(flipped->use_shift());
    EXPECT_TRUE(flipped->orthogonalization());
    EXPECT_EQ(flipped->generator_type(), MERSENNE_TWISTER);
    EXPECT_EQ(flipped->type(), GPU);

    auto const path = test::temp_path("r.bin");
    // The binary round trip is compared through the JSON text, which covers every field at once.
    random_config::write_to_binary(path, config);
    EXPECT_EQ(random_config::json_to_string(random_config::read_from_binary(path)), random_config::json_to_string(config));
}

TEST(RandomConfig, EmptyMarkers)
{
    auto const empty = read_config(R"({"Class": "empty"})");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->settings(), nullptr);

    // Unlike the top-level marker, an empty settings marker still yields non-null settings;
    // main_generator_type 3 reads as WELL_44497.
    auto const hollow = read_config(R"({"Class": "quvira::random_config", "main_generator_type": 3, "settings": {"Class": "empty"}})");
    EXPECT_EQ(hollow->main_generator_type(), WELL_44497);
    ASSERT_NE(hollow->settings(), nullptr);
}

// The device type travels as a 32-bit integer; its low 16 bits are the value.
TEST(RandomConfig, ReadsAHandAssembledBinaryStream)
{
    // Layout: config class name, main type 4, settings class name, then seed, paths, dates,
    // Brownians and batch as 64-bit values. Then full_skip, generator type 1, use_shift, device
    // type and orthogonalization; 0x10001 reads as GPU.
    multi_process_stream s;
    s << std::string("quvira::random_config") << 4 << std::string("quvira::random_settings") << 9ull << 8ull << 7ull
      << 6ull << 5ull << true << 1 << false << 0x10001 << true;
    auto const config = random_config::read_from_binary(test::write_bytes("r.bin", s.GetRawData()));
    EXPECT_EQ(config->main_generator_type(), MERSENNE_TWISTER);
    EXPECT_EQ(*config->settings(), random_settings(9, 8, 7, 6, 5, true, SOBOL_BROWNIAN_BRIDGE, false, GPU, true));
}

TEST(RandomConfig, MalformedSettings)
{
    // Starts from a record the writer produced, so each case changes exactly one settings field.
    auto const record = json::parse(random_config::json_to_string(
        std::make_shared<random_config const>(WELL_19937, 42, 1000, 12, 3, 0, true, false, SOBOL, CPU)));
    auto read_with = [&](char const* key, json value) {
        json r            = record;
        r["settings"][key] = std::move(value);
        return read_config(r.dump());
    };
    test::expect_error([&] { read_with("seed", 1e30); }, "\"seed\" holds 1e+30, outside the range");
    test::expect_error([&] { read_with("type", 70000.5); }, "\"type\" holds 70000.5, outside the range");
    // Kinds are not converted: 1 is not taken as a boolean, nor true as a number, and the message
    // gives the path root.settings.
    test::expect_field_error([&] { read_with("use_shift", 1); }, "root.settings", "must be boolean, but is number");
    test::expect_field_error([&] { read_with("generator_type", true); }, "root.settings",
                             "must be number, but is boolean");
    // A whole-valued double is accepted where an unsigned integer is expected.
    EXPECT_EQ(read_with("seed", 43.0)->settings()->seed(), 43u);
}

// A generator type outside the enumeration, the main one or the settings', is refused by the JSON and the
// binary reader, naming the field and the file.
TEST(RandomConfig, GeneratorTypesOutsideTheEnumerationAreRefused)
{
    auto const json_with = [](int main_type, int settings_type) {
        auto record = json::parse(random_config::json_to_string(
            std::make_shared<random_config const>(WELL_19937, 42, 1000, 12, 3, 0, true, false, SOBOL, CPU)));
        record["main_generator_type"]        = main_type;
        record["settings"]["generator_type"] = settings_type;
        return test::write_text("t.json", R"({"root": )" + record.dump() + "}");
    };
    // Same stream layout as the hand-built one above, with device type 0, so only the two
    // generator types vary.
    auto const binary_with = [](int main_type, int settings_type) {
        multi_process_stream s;
        s << std::string("quvira::random_config") << main_type << std::string("quvira::random_settings") << 9ull << 8ull
          << 7ull << 6ull << 5ull << true << settings_type << false << 0 << true;
        return test::write_bytes("t.bin", s.GetRawData());
    };
    struct
    {
        int         main_type, settings_type;
        char const* function;
        char const* file;
        int         line;
        char const* field;
    } const cases[] = {
        {9, 1, "validate", "Zivuzevad/common/random_config", 51, "\"main_generator_type\" holds 9, which names no generator"},
        {-2, 1, "validate", "Zivuzevad/common/random_config", 51, "\"main_generator_type\" holds -2"},
        {4, 5, "from_json", "Random/random_settings_forms", 44, "\"generator_type\" holds 5, which names no generator"},
    };
    for (auto const& c : cases)
        for (bool binary : {false, true})
        {
            std::string const path = binary ? binary_with(c.main_type, c.settings_type) : json_with(c.main_type, c.settings_type);
            // Both readers reject the main type in validate. The settings' type is rejected in
            // from_json for JSON and in from_binary for binary, at the same file and line.
            std::string const function = !binary || std::string(c.function) == "validate" ? c.function : "from_binary";
            testing::expect_error_at([&] { binary ? random_config::read_from_binary(path) : random_config::read_from_json(path); },
                                     {function, c.file, c.line, c.field});
            // The second check requires the message to also carry the path of the file being read.
            testing::expect_error_at([&] { binary ? random_config::read_from_binary(path) : random_config::read_from_json(path); },
                                     {function, c.file, c.line, "(file \"" + path + "\")"});
        }
}
}  // namespace
}  // namespace quvira
