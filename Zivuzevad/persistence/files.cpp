#include "Zivuzevad/persistence/files.h"

#include <utility>

#include "Core/check.h"

namespace quvira::persistence
{
json& root_record(json& document)
{
    // A document that is not an object fails in nlohmann's own lookup (type_error 305), like any other
    // record lookup; an object without "root" would be undefined behaviour there, so it is refused here.
    if (!document.is_object())
        static_cast<void>(std::as_const(document)["root"]);
    if (!document.contains("root"))
        details::check_fail("root_record", "Zivuzevad/persistence/files", __LINE__,
                            "the JSON document has no \"root\" member holding the record");
    return document["root"];
}

void fail_in_file(field_read_error const& e, std::string const& path)
{
    throw field_read_error(e.path(), e.record(), e.cause(), path);
}

void check_read_to_end(multi_process_stream const& s, std::string const& path)
{
    if (s.remaining() != 0)
        details::check_fail("read_from_binary", "Zivuzevad/persistence/files", __LINE__,
                            "file \"" + path + "\" holds " + std::to_string(s.remaining()) +
                                " bytes after its record");
}

std::string dump_record(json const& record)
{
    return record.dump(2, ' ', false, json::error_handler_t::strict);
}
}  // namespace quvira::persistence
