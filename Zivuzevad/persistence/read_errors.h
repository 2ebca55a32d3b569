#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/error.h"
#include "Zivuzevad/export.h"

// A JSON read that fails says where: the path of the field from the file's "root" down, the class of the
// record that holds the field, and the file. Each enclosing field puts its own key in front of the path
// on the way out.
namespace quvira::persistence
{
class ZIVUZEVAD_EXPORT field_read_error : public Error
{
public:
    field_read_error(std::string path, std::string record, std::string cause, std::string file = {});

    std::string const& path() const noexcept { return path_; }
    std::string const& record() const noexcept { return record_; }
    std::string const& cause() const noexcept { return cause_; }

private:
    std::string path_, record_, cause_;
};

// `outer` in front of `inner`: "decays" and "[2]" make "decays[2]", "ids" and "state" "ids.state".
ZIVUZEVAD_EXPORT std::string join_path(std::string const& outer, std::string const& inner);

// Fails at the field `key` of `record`, which the JSON object lacks.
[[noreturn]] ZIVUZEVAD_EXPORT void missing_field(char const* key, std::string const& record);

// Runs read(); a failure inside comes out as a field_read_error with `segment` in front of its path, an
// nlohmann error as one at `segment` itself.
template <class Read>
void read_at(std::string const& segment, std::string const& record, Read&& read)
{
    try
    {
        std::forward<Read>(read)();
    }
    catch (field_read_error const& e)
    {
        throw field_read_error(join_path(segment, e.path()), e.record(), e.cause());
    }
    catch (nlohmann::ordered_json::exception const& e)
    {
        throw field_read_error(segment, record, e.what());
    }
}

// Appended, not "[" + ...: GCC 12 warns falsely (-Wrestrict) on that form once inlined in Release.
inline std::string index_segment(size_t i)
{
    std::string segment(1, '[');
    segment += std::to_string(i);
    segment += ']';
    return segment;
}
}  // namespace quvira::persistence
