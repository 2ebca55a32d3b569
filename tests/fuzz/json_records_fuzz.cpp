// Every JSON reader on arbitrary input: it either reads a record or raises quvira::Error naming what is
// wrong; anything else (a crash, a sanitizer report, a raw nlohmann error, another exception) is a finding.
// Each identifier read is used as a simulation uses it (use_identifier.h).
// What was read, written again, must settle within a few passes on a text that reads back to itself
// (reading normalises: a stored "empty" part becomes a default part, one nesting level per pass).
#include <cstddef>
#include <cstdint>

#include "fuzz/persisted_types.h"
#include "fuzz/use_identifier.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quvira;
    static std::string const input = fuzz::scratch_path("input.json");
    static std::string const again = fuzz::scratch_path("again.json");
    fuzz::write_file(input, {reinterpret_cast<char const*>(data), size});
    fuzz::for_each_persisted_type([&](auto tag) {
        using T = typename decltype(tag)::type;
        auto const read = [](std::string const& path) {
            auto const record = T::read_from_json(path);
            fuzz::use_record(record);
            return T::json_to_string(record);
        };
        std::string first;
        try
        {
            first = read(input);
        }
        catch (Error const&)
        {
            return;
        }
        auto const rewrite = [&](std::string const& text) {
            fuzz::write_file(again, "{\"root\": " + text + "}");
            return read(again);
        };
        // A default object read from "empty" may fail its checks when read again (an HJM set without
        // factors inside a Black-Karasinski set): an error, not a finding.
        try
        {
            if (!fuzz::settles(first, rewrite))
                __builtin_trap();
        }
        catch (Error const&)
        {
        }
    });
    return 0;
}
