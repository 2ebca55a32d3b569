#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/error.h"

// Whole-file access. Every failure to open, read, write or parse throws Error naming the path.
// Writes go to a temporary file beside the target that is renamed over it once complete, so a failed
// write never leaves a partial file under the target's name. Reads take regular files of at most
// largest_file bytes only, and every path with a NUL character inside is refused.
namespace quvira::serialization::access
{
// Far beyond any record file, yet small enough that reading one cannot exhaust the memory.
inline constexpr size_t largest_file = size_t{256} << 20;

void read_json(std::string const& path, nlohmann::ordered_json& document);
// Indented by 2 blanks.
void write_json(std::string const& path, nlohmann::ordered_json const& document);

void read_binary(std::string const& path, std::vector<unsigned char>& bytes);
void write_binary(std::string const& path, std::vector<unsigned char> const& bytes);

// Rethrows a reader's failure at its own site with the file named, for the readers whose records do not
// know their file.
[[noreturn]] void fail_in_file(Error const& e, std::string const& path);
}  // namespace quvira::serialization::access
