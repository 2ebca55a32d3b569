// Every JSON reader on arbitrary input: it either reads a record or raises quvira::Error naming what is
// wrong; anything else (a crash, a sanitizer report, a raw nlohmann error, another exception) is a finding.
// What was read, written again, must settle within a few passes on a text that reads back to itself
// (reading normalises: a stored "empty" part becomes a default part, one nesting level per pass).
#include <cstddef>
#include <cstdint>

#include "fuzz/persisted_types.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quvira;
    static std::string const input = fuzz::scratch_path("input.json");
    static std::string const again = fuzz::scratch_path("again.json");
    fuzz::write_file(input, {reinterpret_cast<char const*>(data), size});
    fuzz::for_each_persisted_type([&](auto tag) {
        using T = typename decltype(tag)::type;
        std::string first;
        try
        {
            first = T::json_to_string(T::read_from_json(input));
        }
        catch (Error const&)
        {
            return;
        }
        auto const rewrite = [&](std::string const& text) {
            fuzz::write_file(again, "{\"root\": " + text + "}");
            return T::json_to_string(T::read_from_json(again));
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
