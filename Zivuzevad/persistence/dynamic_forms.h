#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Serialization/serialization_registries.h"
#include "Zivuzevad/export.h"
#include "Zivuzevad/persistence/read_errors.h"
#include "Zivuzevad/persistence/record.h"

// Objects held through a base class and persisted by the functions that their dynamic class has
// registered. Only classes registered for that base are read into it, so that a pointer of one type
// is never filled with an object of another.
namespace quvira::persistence
{
ZIVUZEVAD_EXPORT void register_dynamic_class(std::type_info const& base, std::string const& name);
ZIVUZEVAD_EXPORT bool is_dynamic_class(std::type_info const& base, std::string const& name);

// The registered function of `name` for objects held as `base`; fails naming the class otherwise.
ZIVUZEVAD_EXPORT json_serializer const&   dynamic_json_serializer(std::type_info const& base, std::string const& name);
ZIVUZEVAD_EXPORT binary_serializer const& dynamic_binary_serializer(std::type_info const& base,
                                                                    std::string const&    name);
[[noreturn]] ZIVUZEVAD_EXPORT void null_dynamic_object(char const* name);

// "Class" = the dynamic class's name, then the registered function writes the whole object (its
// "Class" once more, then its fields).
template <class Base>
void to_json_dynamic(json& j, Base const* object, char const* name)
{
    if (object == nullptr)
        null_dynamic_object(name);
    auto const cls = class_name(*object);
    write_class_name(j, cls);
    dynamic_json_serializer(typeid(Base), cls)(j, const_cast<void*>(dynamic_cast<void const*>(object)), false);
}

template <class Base>
void from_json_dynamic(json& j, std::shared_ptr<Base const>& out)
{
    dynamic_json_serializer(typeid(Base), read_class_name(j))(j, &out, true);
}

// The class name, then the registered function writes the object's own form (its name again first).
template <class Base>
void to_binary_dynamic(multi_process_stream& s, Base const* object, char const* name)
{
    if (object == nullptr)
        null_dynamic_object(name);
    auto const cls = class_name(*object);
    auto const& write = dynamic_binary_serializer(typeid(Base), cls);
    s << cls;
    write(s, const_cast<void*>(dynamic_cast<void const*>(object)), false);
}

template <class Base>
void from_binary_dynamic(multi_process_stream& s, std::shared_ptr<Base const>& out)
{
    std::string cls;
    s >> cls;
    dynamic_binary_serializer(typeid(Base), cls)(s, &out, true);
}

// A list field of such objects: JSON array (null when empty), binary 32-bit count then the objects.
template <class List>
struct dynamic_items
{
    List& items;
};
template <class List>
dynamic_items(List&) -> dynamic_items<List>;

template <class List>
void write_value(json& j, dynamic_items<List> const& list, char const* name)
{
    for (size_t i = 0; i < list.items.size(); ++i)
        to_json_dynamic(j[i], list.items[i].get(), name);
}

template <class List>
void read_value(json& j, dynamic_items<List> const& list, char const*)
{
    list.items.resize(j.size());
    for (size_t i = 0; i < list.items.size(); ++i)
        read_at(index_segment(i), {}, [&] { from_json_dynamic(j[i], list.items[i]); });
}

template <class List>
void write_value(multi_process_stream& s, dynamic_items<List> const& list, char const* name)
{
    s << binary_count(list.items.size(), name);
    for (auto const& item : list.items)
        to_binary_dynamic(s, item.get(), name);
}

template <class List>
void read_value(multi_process_stream& s, dynamic_items<List> const& list, char const* name)
{
    unsigned int count = 0;
    s >> count;
    check_stored_count(s, count, sizeof(unsigned long long), name);
    list.items.resize(count);
    for (auto& item : list.items)
        from_binary_dynamic(s, item);
}
}  // namespace quvira::persistence
