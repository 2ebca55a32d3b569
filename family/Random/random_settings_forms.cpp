#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "Core/check.h"
#include "Core/demangle.h"
#include "Core/multi_process_stream.h"
#include "Random/random_settings.h"

namespace quvira
{
namespace
{
std::string const empty_marker = "empty";

// nlohmann converts a floating-point number to an integer by a plain cast, which is undefined outside
// the integer's range: such numbers are refused, the others truncated as the cast does.
template <class T>
T read_integral(nlohmann::ordered_json& j, char const* key)
{
    using integer =
        typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    auto const& value = j[key];
    if (value.is_number_float())
    {
        double const x      = value.get<double>();
        double const lowest = static_cast<double>(std::numeric_limits<integer>::lowest());
        if (!(x > lowest - 1.0 && x < std::ldexp(1.0, std::numeric_limits<integer>::digits)))
            details::check_fail("from_json", "Random/random_settings_forms", __LINE__,
                                "\"" + std::string(key) + "\" holds " + value.dump() +
                                    ", outside the range of its integer type");
    }
    return value.get<T>();
}

// A stored generator type outside the enumeration would be built as nothing the library knows.
random_type checked_generator_type(long long value, char const* function)
{
    if (!is_random_type(value))
        details::check_fail(function, "Random/random_settings_forms", __LINE__,
                            "\"generator_type\" holds " + std::to_string(value) +
                                ", which names no generator (0 SOBOL to 4 MERSENNE_TWISTER)");
    return static_cast<random_type>(value);
}

// A field of the record read as T. A missing key or a value of the wrong type stays nlohmann's type
// error, so that records holding settings place it under their own field, with this field named in it.
template <class T>
T read_field(nlohmann::ordered_json& j, char const* key)
{
    using nlohmann::json;
    std::string const field = "field \"" + std::string(key) + "\": ";
    if (!j.is_object() || !j.contains(key))
        throw json::type_error::create(302, field + "the key is missing", nullptr);
    try
    {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>)
            return j[key].get<T>();
        else
            return read_integral<T>(j, key);
    }
    catch (json::type_error const& e)
    {
        std::string const text = e.what();
        auto const        tag  = text.find("] ");  // nlohmann's tag, which create puts back
        throw json::type_error::create(e.id, field + (tag == std::string::npos ? text : text.substr(tag + 2)),
                                       nullptr);
    }
}
}  // namespace

void to_json(nlohmann::ordered_json& j, random_settings const* object)
{
    if (object == nullptr)
    {
        j["Class"] = empty_marker;
        return;
    }
    j["Class"]                      = demangle(typeid(*object).name());
    j["seed"]                       = object->seed();
    j["number_of_paths_per_batch"]  = object->number_of_paths_per_batch();
    j["number_of_simulation_dates"] = object->number_of_simulation_dates();
    j["number_of_brownians"]        = object->number_of_brownians();
    j["batch_index"]                = object->batch_index();
    j["full_skip"]                  = object->full_skip();
    j["generator_type"]             = static_cast<int>(object->generator_type());
    j["use_shift"]                  = object->use_shift();
    j["type"]                       = static_cast<int>(object->type());
    j["orthogonalization"]          = object->orthogonalization();
}

// Typed reads: unsigned fields and the enumerations take any JSON number in their range, flags only
// booleans.
void from_json(nlohmann::ordered_json& j, std::shared_ptr<random_settings const>& out)
{
    auto record = std::shared_ptr<random_settings>(new random_settings());
    if (read_field<std::string>(j, "Class") != empty_marker)
    {
        record->seed_                       = read_field<size_t>(j, "seed");
        record->number_of_paths_per_batch_  = read_field<size_t>(j, "number_of_paths_per_batch");
        record->number_of_simulation_dates_ = read_field<size_t>(j, "number_of_simulation_dates");
        record->number_of_brownians_        = read_field<size_t>(j, "number_of_brownians");
        record->batch_index_                = read_field<size_t>(j, "batch_index");
        record->full_skip_                  = read_field<bool>(j, "full_skip");
        record->generator_type_ = checked_generator_type(read_field<random_type>(j, "generator_type"), "from_json");
        record->use_shift_                  = read_field<bool>(j, "use_shift");
        record->type_                       = read_field<device_type>(j, "type");
        record->orthogonalization_          = read_field<bool>(j, "orthogonalization");
        record->initialize();
    }
    out = std::move(record);
}

void to_binary(multi_process_stream& s, random_settings const* object)
{
    if (object == nullptr)
    {
        s << empty_marker;
        return;
    }
    s << demangle(typeid(*object).name());
    s << static_cast<unsigned long long>(object->seed())
      << static_cast<unsigned long long>(object->number_of_paths_per_batch())
      << static_cast<unsigned long long>(object->number_of_simulation_dates())
      << static_cast<unsigned long long>(object->number_of_brownians())
      << static_cast<unsigned long long>(object->batch_index());
    s << object->full_skip() << static_cast<int>(object->generator_type()) << object->use_shift()
      << static_cast<int>(object->type()) << object->orthogonalization();
}

void from_binary(multi_process_stream& s, std::shared_ptr<random_settings const>& out)
{
    auto        record = std::shared_ptr<random_settings>(new random_settings());
    std::string name;
    s >> name;
    if (name != empty_marker)
    {
        unsigned long long sizes[5];
        for (auto& size : sizes)
            s >> size;
        int generator_type = 0;
        int device         = 0;
        s >> record->full_skip_ >> generator_type >> record->use_shift_ >> device >> record->orthogonalization_;
        record->seed_                       = sizes[0];
        record->number_of_paths_per_batch_  = sizes[1];
        record->number_of_simulation_dates_ = sizes[2];
        record->number_of_brownians_        = sizes[3];
        record->batch_index_                = sizes[4];
        record->generator_type_             = checked_generator_type(generator_type, "from_binary");
        // The device travels widened to 32 bits; its low 16 bits are the value.
        record->type_ = static_cast<device_type>(static_cast<int16_t>(device));
        record->initialize();
    }
    out = std::move(record);
}
}  // namespace quvira
