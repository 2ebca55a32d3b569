#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Serialization/access.h"
#include "family/Util/expect_error.h"

namespace quvira
{
namespace
{
namespace fs = std::filesystem;
namespace access = serialization::access;

class FileAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("ziv_access_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(char const* name) const { return (dir_ / name).string(); }

    // Only the files the test wrote: no temporary is left behind.
    size_t file_count() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    static std::string text_of(std::string const& file)
    {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(FileAccess, JsonRoundTripKeepsKeyOrderAndIndentsByTwo)
{
    nlohmann::ordered_json document;
    document["root"]["Class"] = "quvira::measure";
    document["root"]["zeta"]  = 1.5;
    document["root"]["alpha"] = {1, 2, 3};
    document["root"]["name"]  = "\xc3\xa9t\xc3\xa9";  // UTF-8 kept as it is
    std::string const file = path("record.json");
    access::write_json(file, document);
    EXPECT_EQ(text_of(file), document.dump(2) + "\n");

    nlohmann::ordered_json back = {{"stale", true}};
    access::read_json(file, back);
    EXPECT_EQ(back, document);
    EXPECT_EQ(back["root"].begin().key(), "Class");
    EXPECT_EQ(back.dump(), document.dump());  // the same keys in the same order

    document["root"]["zeta"] = 2.5;  // an existing file is replaced
    access::write_json(file, document);
    access::read_json(file, back);
    EXPECT_EQ(back["root"]["zeta"], 2.5);
    EXPECT_EQ(file_count(), 1u);
}

TEST_F(FileAccess, BinaryRoundTripOfEveryByteValueAndOfNothing)
{
    std::vector<unsigned char> bytes;
    for (int repeat = 0; repeat < 300; ++repeat)  // larger than one read buffer
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<unsigned char>(b));
    std::string const file = path("data.bin");
    access::write_binary(file, bytes);
    EXPECT_EQ(fs::file_size(file), bytes.size());
    std::vector<unsigned char> back{1, 2, 3};
    access::read_binary(file, back);
    EXPECT_EQ(back, bytes);

    access::write_binary(file, {});
    access::read_binary(file, back);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(file_count(), 1u);
}

TEST_F(FileAccess, ReadFailuresNameThePath)
{
    std::string const missing = path("missing.json");
    nlohmann::ordered_json document;
    std::vector<unsigned char> bytes;
    testing::expect_error([&] { access::read_json(missing, document); }, "read_json",
                          "cannot open file for reading: " + missing);
    testing::expect_error([&] { access::read_binary(missing, bytes); }, "read_binary",
                          "cannot open file for reading: " + missing);
    testing::expect_error([&] { access::read_binary(dir_.string(), bytes); }, "read_binary", dir_.string());

    std::string const broken = path("broken.json");
    std::ofstream(broken) << "{\"root\": {\"Class\": ";
    testing::expect_error([&] { access::read_json(broken, document); }, "read_json",
                          "cannot parse JSON file " + broken + ": [json.exception.parse_error.101]");
    std::ofstream(broken, std::ios::trunc).close();
    testing::expect_error([&] { access::read_json(broken, document); }, "read_json", broken);
}

// A device, a pipe with no writer or an oversized file would block, never end or exhaust the memory; a
// path with a NUL inside would be cut short. Each is refused by both readers before any content is read.
TEST_F(FileAccess, ReadsRefuseWhatIsNotABoundedRegularFile)
{
    std::string const pipe = path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string const large = path("large.bin");
    std::ofstream(large).close();
    fs::resize_file(large, access::largest_file + 1);  // sparse: no disk space taken
    std::string const small = path("small.json");
    std::ofstream(small) << "{}";
    std::string const cut = small + std::string(1, '\0') + "tail";
    struct refused_case
    {
        std::string path, fragment;
    } const cases[] = {
        {"/dev/zero", "not a regular file: /dev/zero"},
        {pipe, "not a regular file: " + pipe},
        {large, "file of " + std::to_string(access::largest_file + 1) + " bytes exceeds the limit of 256 MiB"},
        {cut, "the path holds a NUL character after \"" + small + "\""},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.fragment);
        nlohmann::ordered_json     document;
        std::vector<unsigned char> bytes;
        testing::expect_error([&] { access::read_json(c.path, document); }, "read_json", c.fragment);
        testing::expect_error([&] { access::read_binary(c.path, bytes); }, "read_binary", c.fragment);
    }
    testing::expect_error([&] { access::write_binary(cut, {1}); }, "write_binary", "NUL character");
    testing::expect_error([&] { access::write_json(cut, {}); }, "write_json", "NUL character");
    std::ifstream in(small);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");  // the cut name was not written
    EXPECT_EQ(file_count(), 3u);
}

TEST_F(FileAccess, WriteFailuresNameThePathAndLeaveNothingBehind)
{
    std::string const nowhere = path("no/such/dir/out.bin");
    testing::expect_error([&] { access::write_binary(nowhere, {1}); }, "write_binary",
                          "cannot open file for writing: " + nowhere);
    testing::expect_error([&] { access::write_json(nowhere, nlohmann::ordered_json::object()); }, "write_json",
                          nowhere);

    fs::create_directory(path("occupied"));  // a directory cannot be replaced by a file
    testing::expect_error([&] { access::write_binary(path("occupied"), {1}); }, "write_binary",
                          "cannot write file: " + path("occupied"));

    nlohmann::ordered_json invalid_text = {{"name", "\xff"}};
    testing::expect_error([&] { access::write_json(path("bad.json"), invalid_text); }, "write_json",
                          "[json.exception.type_error.316]");
    EXPECT_EQ(file_count(), 1u);  // the directory alone
}
}  // namespace
}  // namespace quvira
