#include "Zivuzevad/persistence/record.h"

namespace quvira::persistence
{
void write_class_name(json& j, std::string const& name)
{
    j["Class"] = name;
}

std::string read_class_name(json& j)
{
    if (!j.is_object())
        throw field_read_error({}, {}, std::string("a record is a JSON object, not ") + j.type_name());
    if (!j.contains("Class"))
        missing_field("Class", {});
    std::string name;
    read_at("Class", {}, [&] { name = j["Class"].get<std::string>(); });
    return name;
}
}  // namespace quvira::persistence
