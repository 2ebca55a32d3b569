#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "Core/demangle.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/read_errors.h"
#include "Zivuzevad/persistence/value_forms.h"

namespace quvira
{
// The fields of a persisted class T, in their fixed order, given by a specialisation:
//
//     template <class Self, class Visit>
//     static void fields(Self& object, Visit const& visit);   // visit("key", member) for each field
//
// Self is T const when writing and T when reading. Persisted classes befriend every record_format so
// that the readers reach their members, private default constructor and initialize().
template <class T>
struct record_format;

// What every reader needs of a class beyond its fields.
template <>
struct record_format<void>
{
    template <class T>
    static std::shared_ptr<T> make()
    {
        return std::shared_ptr<T>(new T());
    }

    template <class T>
    static void check(T& object)
    {
        object.initialize();
    }
};
}  // namespace quvira

namespace quvira::persistence
{
// Sets the member "Class" (a null value becomes an object).
ZIVUZEVAD_EXPORT void write_class_name(json& j, std::string const& name);
// The member "Class" as a string; a record that is not an object, or lacks it, is a field_read_error.
ZIVUZEVAD_EXPORT std::string read_class_name(json& j);

// The demangled name of the object's dynamic type.
template <class T>
std::string class_name(T const& object)
{
    return demangle(typeid(object).name());
}

// A reader's starting object: the class's own choice where it makes one, else its default constructor.
template <class T>
std::shared_ptr<T> make_record()
{
    if constexpr (requires { record_format<T>::make(); })
        return record_format<T>::make();
    else
        return record_format<void>::make<T>();
}

template <class T>
void check_record(T& object)
{
    if constexpr (requires { record_format<T>::check(object); })
        record_format<T>::check(object);
    else
        record_format<void>::check(object);
}

struct json_field_writer
{
    json& j;
    template <class V>
    void operator()(char const* key, V const& value) const
    {
        write_value(j[key], value, key);
    }
};

// Every key must be there (an empty list is stored as null, which reads as empty); a failure names the
// field's path and `record`, the class being read.
struct json_field_reader
{
    json&              j;
    std::string const& record;
    template <class V>
    void operator()(char const* key, V&& value) const
    {
        if (!j.is_object() || !j.contains(key))
            missing_field(key, record);
        read_at(key, record, [&] { read_value(j[key], value, key); });
    }
};

struct binary_field_writer
{
    multi_process_stream& s;
    template <class V>
    void operator()(char const* key, V const& value) const
    {
        write_value(s, value, key);
    }
};

struct binary_field_reader
{
    multi_process_stream& s;
    template <class V>
    void operator()(char const* key, V&& value) const
    {
        read_value(s, value, key);
    }
};

template <class T>
void to_json_fields(json& j, T const& object)
{
    record_format<T>::fields(object, json_field_writer{j});
}

template <class T>
void from_json_fields(json& j, T& object)
{
    std::string const record = class_name(object);
    record_format<T>::fields(object, json_field_reader{j, record});
}

template <class T>
void to_binary_fields(multi_process_stream& s, T const& object)
{
    record_format<T>::fields(object, binary_field_writer{s});
}

template <class T>
void from_binary_fields(multi_process_stream& s, T& object)
{
    record_format<T>::fields(object, binary_field_reader{s});
}

template <class T>
void to_json(json& j, T const* object)
{
    if (object == nullptr)
        return write_class_name(j, empty_marker);
    write_class_name(j, class_name(*object));
    to_json_fields(j, *object);
}

// A stored "empty" leaves the object as constructed and unchecked.
template <class T>
void from_json_object(json& j, T& object)
{
    if (read_class_name(j) == empty_marker)
        return;
    from_json_fields(j, object);
    check_record(object);
}

template <class T>
void to_binary(multi_process_stream& s, T const* object)
{
    if (object == nullptr)
    {
        s << std::string(empty_marker);
        return;
    }
    s << class_name(*object);
    to_binary_fields(s, *object);
}

template <class T>
void from_binary_object(multi_process_stream& s, T& object)
{
    std::string name;
    s >> name;
    if (name == empty_marker)
        return;
    from_binary_fields(s, object);
    check_record(object);
}

// Readers always hand back a new object, even for a stored "empty". T may be const.
template <class T>
void from_json(json& j, std::shared_ptr<T>& out)
{
    auto object = make_record<std::remove_const_t<T>>();
    from_json_object(j, *object);
    out = std::move(object);
}

template <class T>
void from_binary(multi_process_stream& s, std::shared_ptr<T>& out)
{
    auto object = make_record<std::remove_const_t<T>>();
    from_binary_object(s, *object);
    out = std::move(object);
}

template <class T>
void write_record(json& j, T const* object)
{
    to_json(j, object);
}

template <class T>
void write_record(multi_process_stream& s, T const* object)
{
    to_binary(s, object);
}

template <class T>
void read_record(json& j, std::shared_ptr<T>& out)
{
    from_json(j, out);
}

template <class T>
void read_record(multi_process_stream& s, std::shared_ptr<T>& out)
{
    from_binary(s, out);
}
}  // namespace quvira::persistence
