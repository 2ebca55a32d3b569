#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Serialization/access.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/record.h"

// The file frame of every persisted class: a JSON file holds {"root": record}, a binary file the
// stream's bytes and nothing else.
namespace quvira::persistence
{
// The record under "root"; a document without it is refused with an error.
ZIVUZEVAD_EXPORT json& root_record(json& document);

// The record alone, indented by 2, invalid UTF-8 refused.
ZIVUZEVAD_EXPORT std::string dump_record(json const& record);

template <class T>
void write_json_file(std::string const& path, std::shared_ptr<T const> const& object)
{
    json document;
    to_json(document["root"], object.get());
    serialization::access::write_json(path, document);
}

// Names the file in a field's failure.
[[noreturn]] ZIVUZEVAD_EXPORT void fail_in_file(field_read_error const& e, std::string const& path);
// Fails unless the stream has been read to its end.
ZIVUZEVAD_EXPORT void check_read_to_end(multi_process_stream const& s, std::string const& path);

template <class T>
std::shared_ptr<T const> read_json_file(std::string const& path)
{
    json document;
    serialization::access::read_json(path, document);
    std::shared_ptr<T const> result;
    try
    {
        read_at("root", demangle(typeid(T).name()), [&] { from_json(root_record(document), result); });
    }
    catch (field_read_error const& e)
    {
        fail_in_file(e, path);
    }
    return result;
}

template <class T>
void write_binary_file(std::string const& path, std::shared_ptr<T const> const& object)
{
    multi_process_stream s;
    to_binary(s, object.get());
    serialization::access::write_binary(path, s.GetRawData());
}

template <class T>
std::shared_ptr<T const> read_binary_file(std::string const& path)
{
    std::vector<unsigned char> bytes;
    serialization::access::read_binary(path, bytes);
    multi_process_stream s;
    s.SetRawData(bytes);
    std::shared_ptr<T const> result;
    from_binary(s, result);
    check_read_to_end(s, path);
    return result;
}

template <class T>
std::string record_to_string(std::shared_ptr<T const> const& object)
{
    json record;
    to_json(record, object.get());
    return dump_record(record);
}
}  // namespace quvira::persistence

// The five statics of a persisted class are declared with QUVIRA_PERSISTENCE_STATICS (statics.h) and
// defined in its persistence source with:
#define QUVIRA_DEFINE_PERSISTENCE_STATICS(T)                                                           \
    void T::write_to_json(std::string const& path, std::shared_ptr<T const> const& object)            \
    {                                                                                                  \
        persistence::write_json_file(path, object);                                                   \
    }                                                                                                  \
    std::shared_ptr<T const> T::read_from_json(std::string const& path)                                \
    {                                                                                                  \
        return persistence::read_json_file<T>(path);                                                  \
    }                                                                                                  \
    void T::write_to_binary(std::string const& path, std::shared_ptr<T const> const& object)          \
    {                                                                                                  \
        persistence::write_binary_file(path, object);                                                 \
    }                                                                                                  \
    std::shared_ptr<T const> T::read_from_binary(std::string const& path)                              \
    {                                                                                                  \
        return persistence::read_binary_file<T>(path);                                                \
    }                                                                                                  \
    std::string T::json_to_string(std::shared_ptr<T const> const& object)                              \
    {                                                                                                  \
        return persistence::record_to_string(object);                                                 \
    }
