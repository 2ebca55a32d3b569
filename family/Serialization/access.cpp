#include "Serialization/access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "Core/check.h"

namespace quvira::serialization::access
{
namespace
{
constexpr char const* kFile = "Serialization/access";

// A path is handed to the system as a C string: an embedded NUL would silently cut it short.
void check_path(std::string const& path, char const* function)
{
    if (auto const nul = path.find('\0'); nul != std::string::npos)
        details::check_fail(function, kFile, __LINE__,
                            "the path holds a NUL character after \"" + path.substr(0, nul) + "\"");
}

[[noreturn]] void fail_too_large(std::string const& path, std::string const& size, char const* function)
{
    details::check_fail(function, kFile, __LINE__,
                        "file of " + size + " bytes exceeds the limit of " + std::to_string(largest_file >> 20) +
                            " MiB for record files: " + path);
}

struct descriptor
{
    int value;
    ~descriptor() { ::close(value); }
};

// Only regular files are read, and no more than largest_file bytes of them: a device, a pipe or a
// directory could block or never end. The file is opened without blocking (a pipe with no writer would
// wait forever), checked on its descriptor, and bounded as it is read (a file may grow, and /proc files
// report a size of 0).
std::string read_file(std::string const& path, char const* function)
{
    check_path(path, function);
    descriptor const file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.value < 0)
        details::check_fail(function, kFile, __LINE__, "cannot open file for reading: " + path);
    struct stat status = {};
    if (::fstat(file.value, &status) != 0)
        details::check_fail(function, kFile, __LINE__, "cannot read file: " + path);
    if (!S_ISREG(status.st_mode))
        details::check_fail(function, kFile, __LINE__, "not a regular file: " + path);
    if (static_cast<unsigned long long>(status.st_size) > largest_file)
        fail_too_large(path, std::to_string(status.st_size), function);
    std::string content;
    char        buffer[1 << 16];
    for (;;)
    {
        ssize_t const count = ::read(file.value, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            details::check_fail(function, kFile, __LINE__, "cannot read file: " + path);
        if (count == 0)
            return content;
        if (content.size() + static_cast<size_t>(count) > largest_file)
            fail_too_large(path, "more than " + std::to_string(largest_file), function);
        content.append(buffer, static_cast<size_t>(count));
    }
}

// Writes a sibling temporary file and renames it over the target only once it is complete.
void write_file(std::string const& path, std::string_view content, char const* function)
{
    check_path(path, function);
    static std::atomic<unsigned long> counter{0};
    std::string const temporary = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            details::check_fail(function, kFile, __LINE__, "cannot open file for writing: " + path);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out)
        {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            details::check_fail(function, kFile, __LINE__, "cannot write file: " + path);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        details::check_fail(function, kFile, __LINE__, "cannot write file: " + path + ": " + error.message());
    }
}
}  // namespace

void read_json(std::string const& path, nlohmann::ordered_json& document)
{
    std::string const content = read_file(path, "read_json");
    try
    {
        document = nlohmann::ordered_json::parse(content);
    }
    catch (nlohmann::json::exception const& e)
    {
        details::check_fail("read_json", kFile, __LINE__, "cannot parse JSON file " + path + ": " + e.what());
    }
}

void write_json(std::string const& path, nlohmann::ordered_json const& document)
{
    std::string text;
    try
    {
        text = document.dump(2) + "\n";
    }
    catch (nlohmann::json::exception const& e)
    {
        details::check_fail("write_json", kFile, __LINE__, "cannot write JSON file " + path + ": " + e.what());
    }
    write_file(path, text, "write_json");
}

void read_binary(std::string const& path, std::vector<unsigned char>& bytes)
{
    std::string const content = read_file(path, "read_binary");
    bytes.assign(content.begin(), content.end());
}

void write_binary(std::string const& path, std::vector<unsigned char> const& bytes)
{
    write_file(path, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()), "write_binary");
}
}  // namespace quvira::serialization::access

namespace quvira::serialization::access
{
void fail_in_file(Error const& e, std::string const& path)
{
    throw Error(e.location(), e.message() + " (file \"" + path + "\")");
}
}  // namespace quvira::serialization::access
