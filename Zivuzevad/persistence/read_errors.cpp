#include "Zivuzevad/persistence/read_errors.h"

namespace quvira::persistence
{
namespace
{
std::string describe(std::string const& path, std::string const& record, std::string const& cause,
                     std::string const& file)
{
    std::string text = "field \"" + path + "\"";
    if (!record.empty())
        text += " of " + record;
    if (!file.empty())
        text += " in file \"" + file + "\"";
    return text + ": " + cause;
}
}  // namespace

field_read_error::field_read_error(std::string path, std::string record, std::string cause, std::string file)
    : Error(SourceLocation{"read_from_json", "Zivuzevad/persistence/read_errors", __LINE__},
            describe(path, record, cause, file)),
      path_(std::move(path)), record_(std::move(record)), cause_(std::move(cause))
{
}

std::string join_path(std::string const& outer, std::string const& inner)
{
    if (inner.empty())
        return outer;
    if (outer.empty())
        return inner;
    return inner.front() == '[' ? outer + inner : outer + "." + inner;
}

void missing_field(char const* key, std::string const& record)
{
    throw field_read_error(key, record, "the key is missing");
}
}  // namespace quvira::persistence
