#include "Random/random_settings.h"

#include <nlohmann/json.hpp>

#include "Core/check.h"
#include "Core/multi_process_stream.h"
#include "Serialization/access.h"

namespace quvira
{
random_settings::random_settings(size_t      seed,
                                 size_t      number_of_paths_per_batch,
                                 size_t      number_of_simulation_dates,
                                 size_t      number_of_brownians,
                                 size_t      batch_index,
                                 bool        full_skip,
                                 random_type generator_type,
                                 bool        use_shift,
                                 device_type type,
                                 bool        orthogonalization)
    : seed_(seed),
      number_of_paths_per_batch_(number_of_paths_per_batch),
      number_of_simulation_dates_(number_of_simulation_dates),
      number_of_brownians_(number_of_brownians),
      batch_index_(batch_index),
      full_skip_(full_skip),
      generator_type_(generator_type),
      use_shift_(use_shift),
      type_(type),
      orthogonalization_(orthogonalization)
{
}

random_settings::random_settings() = default;

// Stored records are taken as they are: the generators check what they need when they are built.
void random_settings::initialize() {}

void random_settings::write_to_json(std::string const& file, std::shared_ptr<random_settings const> const& object)
{
    nlohmann::ordered_json document;
    to_json(document["root"], object.get());
    serialization::access::write_json(file, document);
}

std::shared_ptr<random_settings const> random_settings::read_from_json(std::string const& file)
{
    nlohmann::ordered_json document;
    serialization::access::read_json(file, document);
    if (!document.is_object() || !document.contains("root"))
        details::check_fail("read_from_json", "Random/random_settings", __LINE__,
                            "the JSON file \"" + file + "\" holds no \"root\" record");
    std::shared_ptr<random_settings const> result;
    try
    {
        from_json(document["root"], result);
    }
    catch (Error const& e)
    {
        serialization::access::fail_in_file(e, file);
    }
    catch (nlohmann::json::exception const& e)
    {
        // A field missing or of the wrong type: the message names the field, this the file.
        details::check_fail("read_from_json", "Random/random_settings", __LINE__,
                            std::string(e.what()) + " (file \"" + file + "\")");
    }
    return result;
}

void random_settings::write_to_binary(std::string const& file, std::shared_ptr<random_settings const> const& object)
{
    multi_process_stream stream;
    to_binary(stream, object.get());
    serialization::access::write_binary(file, stream.GetRawData());
}

std::shared_ptr<random_settings const> random_settings::read_from_binary(std::string const& file)
{
    std::vector<unsigned char> bytes;
    serialization::access::read_binary(file, bytes);
    multi_process_stream stream;
    stream.SetRawData(bytes);
    std::shared_ptr<random_settings const> result;
    try
    {
        from_binary(stream, result);
    }
    catch (Error const& e)
    {
        serialization::access::fail_in_file(e, file);
    }
    return result;
}

std::string random_settings::json_to_string(std::shared_ptr<random_settings const> const& object)
{
    nlohmann::ordered_json record;
    to_json(record, object.get());
    return record.dump(2);
}
}  // namespace quvira
