#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "Core/error.h"
#include "Core/multi_process_stream.h"
#include "Random/random.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
using nlohmann::ordered_json;

class RandomSettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("random_settings_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(folder_);
    }
    void        TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(char const* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

auto const sample = std::make_shared<random_settings const>(42, 1000, 12, 3, 7, true, SOBOL, false, GPU, true);

TEST(RandomSettings, JsonTextListsTheFieldsInOrder)
{
    EXPECT_EQ(random_settings::json_to_string(sample),
              "{\n"
              "  \"Class\": \"quvira::random_settings\",\n"
              "  \"seed\": 42,\n"
              "  \"number_of_paths_per_batch\": 1000,\n"
              "  \"number_of_simulation_dates\": 12,\n"
              "  \"number_of_brownians\": 3,\n"
              "  \"batch_index\": 7,\n"
              "  \"full_skip\": true,\n"
              "  \"generator_type\": 0,\n"
              "  \"use_shift\": false,\n"
              "  \"type\": 1,\n"
              "  \"orthogonalization\": true\n"
              "}");
    EXPECT_EQ(random_settings::json_to_string(nullptr), "{\n  \"Class\": \"empty\"\n}");
}

TEST(RandomSettings, ConstructorDefaults)
{
    random_settings const s(1, 1000, 12);
    EXPECT_EQ(s, random_settings(1, 1000, 12, 1, 0, false, WELL_19937, true, CPU, false));
}

TEST_F(RandomSettingsFiles, JsonAndBinaryRoundTrips)
{
    random_settings::write_to_json(path("s.json"), sample);
    EXPECT_EQ(*random_settings::read_from_json(path("s.json")), *sample);
    random_settings::write_to_binary(path("s.bin"), sample);
    EXPECT_EQ(*random_settings::read_from_binary(path("s.bin")), *sample);

    std::ifstream       in(path("s.json"));
    ordered_json const  document = ordered_json::parse(in);
    EXPECT_EQ(document.size(), 1u);
    EXPECT_EQ(document.at("root").dump(2), random_settings::json_to_string(sample));
}

TEST_F(RandomSettingsFiles, NullWritesEmptyAndReadsAsTheDefaultRecord)
{
    random_settings const defaults(0, 0, 0);
    random_settings::write_to_json(path("e.json"), nullptr);
    auto const from_json = random_settings::read_from_json(path("e.json"));
    ASSERT_TRUE(from_json);
    EXPECT_EQ(*from_json, defaults);
    random_settings::write_to_binary(path("e.bin"), nullptr);
    auto const from_binary = random_settings::read_from_binary(path("e.bin"));
    ASSERT_TRUE(from_binary);
    EXPECT_EQ(*from_binary, defaults);
}

TEST_F(RandomSettingsFiles, JsonFileWithoutRootIsRefused)
{
    for (char const* text : {R"({"record": {"Class": "empty"}})", "[1, 2]"})
    {
        std::ofstream(path("bad.json")) << text;
        try
        {
            random_settings::read_from_json(path("bad.json"));
            ADD_FAILURE() << text;
        }
        catch (Error const& e)
        {
            EXPECT_EQ(e.function(), "read_from_json");
            EXPECT_NE(e.message().find("\"root\""), std::string::npos) << e.message();
        }
    }
}

// A generator type outside the enumeration is refused by both file readers, naming the field and the file.
TEST_F(RandomSettingsFiles, GeneratorTypeOutsideTheEnumerationIsRefused)
{
    for (int type : {-1, 5, 7})
    {
        SCOPED_TRACE(type);
        ordered_json record;
        to_json(record, sample.get());
        record["generator_type"] = type;
        std::ofstream(path("t.json")) << ordered_json{{"root", record}}.dump();
        multi_process_stream stream;
        stream << std::string("quvira::random_settings");
        for (unsigned long long v : {1ull, 2ull, 3ull, 4ull, 5ull})
            stream << v;
        stream << false << type << true << 0 << false;
        std::vector<unsigned char> const bytes = stream.GetRawData();
        std::ofstream(path("t.bin"), std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

        std::string const field = "\"generator_type\" holds " + std::to_string(type) +
                                  ", which names no generator (0 SOBOL to 4 MERSENNE_TWISTER) (file \"";
        testing::expect_error_at([&] { random_settings::read_from_json(path("t.json")); },
                                 {"from_json", "Random/random_settings_forms", 44, field + path("t.json") + "\")"});
        testing::expect_error_at([&] { random_settings::read_from_binary(path("t.bin")); },
                                 {"from_binary", "Random/random_settings_forms", 44, field + path("t.bin") + "\")"});
    }
}

// A field missing or of the wrong type is nlohmann's type error (records holding settings report it
// under their own field), naming the field.
template <class Action>
void expect_type_error(Action&& action, std::string const& fragment)
{
    try
    {
        action();
        ADD_FAILURE() << "no type error; expected " << fragment;
    }
    catch (nlohmann::json::type_error const& e)
    {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

// The file reader names the field and the file.
TEST_F(RandomSettingsFiles, JsonFieldFailuresNameTheFieldAndTheFile)
{
    ordered_json complete;
    to_json(complete, sample.get());
    ordered_json no_seed = complete, mistyped = complete;
    no_seed.erase("seed");
    mistyped["use_shift"] = 1;
    struct refused_case
    {
        ordered_json root;
        std::string  fragment;
    } const cases[] = {
        {no_seed, "field \"seed\": the key is missing"},
        {mistyped, "field \"use_shift\": type must be boolean, but is number"},
        {5, "field \"Class\": the key is missing"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.fragment);
        std::ofstream(path("f.json"), std::ios::trunc) << ordered_json{{"root", c.root}}.dump();
        std::string const words = c.fragment + " (file \"" + path("f.json") + "\")";
        testing::expect_refused([&] { random_settings::read_from_json(path("f.json")); }, "read_from_json",
                                words.c_str());
    }
}

// Typed reads: unsigned fields and enumerations take numbers (floats within range), flags only booleans.
TEST(RandomSettings, JsonReadConvertsByFieldType)
{
    enum outcome
    {
        read,
        type_error,
        range_error
    };
    struct field_case
    {
        char const*  key;
        ordered_json value;
        outcome      expected;
    } const cases[] = {
        {"seed", 3.7, read},           {"seed", -1, read},          {"seed", true, type_error},
        {"seed", "3", type_error},     {"seed", 1e30, range_error}, {"seed", -1.5, range_error},
        {"full_skip", 1, type_error},  {"full_skip", false, read},  {"generator_type", 3, read},
        {"generator_type", true, type_error}, {"generator_type", std::nan(""), range_error},
        {"type", 65537, read},         {"type", 40000.0, range_error}, {"orthogonalization", nullptr, type_error},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.key + (": " + c.value.dump()));
        ordered_json record;
        to_json(record, sample.get());
        record[c.key] = c.value;
        std::shared_ptr<random_settings const> settings;
        if (c.expected == read)
            EXPECT_NO_THROW(from_json(record, settings));
        else if (c.expected == type_error)
            expect_type_error([&] { from_json(record, settings); },
                              "field \"" + std::string(c.key) + "\": type must be");
        else
            EXPECT_THROW(from_json(record, settings), Error);
    }
    ordered_json missing = {{"Class", "quvira::random_settings"}};
    std::shared_ptr<random_settings const> settings;
    expect_type_error([&] { from_json(missing, settings); }, "field \"seed\": the key is missing");

    ordered_json truncated = ordered_json::parse(random_settings::json_to_string(sample));
    truncated["seed"]      = 41.9;
    from_json(truncated, settings);
    EXPECT_EQ(settings->seed(), 41u);
}

TEST(RandomSettings, BinaryDeviceKeepsTheLow16Bits)
{
    multi_process_stream stream;
    stream << std::string("quvira::random_settings");
    for (unsigned long long v : {1ull, 2ull, 3ull, 4ull, 5ull})
        stream << v;
    stream << false << 4 << true << 0x10001 << false;
    multi_process_stream in;
    in.SetRawData(stream.GetRawData());
    std::shared_ptr<random_settings const> read;
    from_binary(in, read);
    EXPECT_EQ(*read, random_settings(1, 2, 3, 4, 5, false, MERSENNE_TWISTER, true, GPU, false));
}

TEST(RandomFactory, RefusesWhatItCannotBuild)
{
    auto const cpu = std::make_shared<random_settings const>(1, 4, 2);
    EXPECT_THROW(random::random_generator_factory(MERSENNE_TWISTER, nullptr), Error);
    auto const gpu = std::make_shared<random_settings const>(1, 4, 2, 1, 0, false, WELL_19937, true, GPU);
    EXPECT_THROW(random::random_generator_factory(MERSENNE_TWISTER, gpu), Error);
    EXPECT_THROW(random::random_generator_factory(static_cast<random_type>(5), cpu), Error);
    for (auto type : {SOBOL, SOBOL_BROWNIAN_BRIDGE, WELL_19937, WELL_44497, MERSENNE_TWISTER})
    {
        EXPECT_TRUE(random::random_generator_factory(type, cpu));
        EXPECT_EQ(random::generate_upfront_onley(type), type == SOBOL || type == SOBOL_BROWNIAN_BRIDGE);
    }
}
}  // namespace
}  // namespace quvira
