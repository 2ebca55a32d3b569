// Every binary reader on arbitrary bytes: it either reads a record or raises quvira::Error; anything
// else is a finding. What was read, written again, must settle within a few passes on bytes that read
// back to themselves. Each identifier read is used as a simulation uses it (use_identifier.h).
#include <cstddef>
#include <cstdint>

#include "Serialization/access.h"
#include "fuzz/persisted_types.h"
#include "fuzz/use_identifier.h"

namespace
{
template <class T>
std::vector<unsigned char> rewrite(std::string const& from, std::string const& to)
{
    auto const record = T::read_from_binary(from);
    quvira::fuzz::use_record(record);
    T::write_to_binary(to, record);
    std::vector<unsigned char> bytes;
    quvira::serialization::access::read_binary(to, bytes);
    return bytes;
}

template <class T>
std::vector<unsigned char> rewrite_bytes(std::vector<unsigned char> const& bytes, std::string const& from,
                                         std::string const& to)
{
    quvira::serialization::access::write_binary(from, bytes);
    return rewrite<T>(from, to);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quvira;
    static std::string const input  = fuzz::scratch_path("input.bin");
    static std::string const second = fuzz::scratch_path("second.bin");
    static std::string const third  = fuzz::scratch_path("third.bin");
    fuzz::write_file(input, {reinterpret_cast<char const*>(data), size});
    fuzz::for_each_persisted_type([&](auto tag) {
        using T = typename decltype(tag)::type;
        std::vector<unsigned char> once;
        try
        {
            once = rewrite<T>(input, second);
        }
        catch (Error const&)
        {
            return;
        }
        // Reading normalises (a device type's high bits, a calendar's order, "empty" parts).
        // A default object read from "empty" may fail its checks when read again: an error, not a finding.
        try
        {
            if (!fuzz::settles(once, [&](auto const& bytes) { return rewrite_bytes<T>(bytes, second, third); }))
                __builtin_trap();
        }
        catch (Error const&)
        {
        }
    });
    return 0;
}
