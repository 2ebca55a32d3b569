#include "Zivuzevad/common/random_config.h"

#include "Core/check.h"
#include "Core/check_message.h"
#include "Zivuzevad/persistence/files.h"
#include "Zivuzevad/persistence/registration.h"

namespace quvira
{
// The settings record is persisted by the Random library's own forms.
template <>
struct record_format<random_config>
{
    template <class Self, class Visit>
    static void fields(Self& o, Visit const& visit)
    {
        visit("main_generator_type", o.main_generator_type_);
        visit("settings", o.settings_);
    }
};

random_config::random_config(random_type main_generator_type,
                             size_t      seed,
                             size_t      number_of_paths_per_batch,
                             size_t      number_of_simulation_dates,
                             size_t      number_of_brownians,
                             size_t      batch_index,
                             bool        use_shift,
                             bool        orthogonalization,
                             random_type generator_type,
                             device_type type)
    : main_generator_type_(main_generator_type),
      settings_(std::make_shared<random_settings>(seed,
                                                  number_of_paths_per_batch,
                                                  number_of_simulation_dates,
                                                  number_of_brownians,
                                                  batch_index,
                                                  false,
                                                  generator_type,
                                                  use_shift,
                                                  type,
                                                  orthogonalization))
{
}

void random_config::validate() const
{
    if (!settings_)
        details::check_fail("validate", "Zivuzevad/common/random_config", 66, "invalide random settings!");
    if (!is_random_type(main_generator_type_))
        details::check_fail("validate", "Zivuzevad/common/random_config", __LINE__,
                            make_check_message("\"main_generator_type\" holds ", static_cast<int>(main_generator_type_),
                                               ", which names no generator (0 SOBOL to 4 MERSENNE_TWISTER)"));
}

namespace
{
// The record's checks and the settings' own reader fail without knowing the file: named here.
template <class Read>
std::shared_ptr<random_config const> read_in_file(std::string const& path, Read const& read)
{
    try
    {
        return read(path);
    }
    catch (persistence::field_read_error const&)
    {
        throw;
    }
    catch (Error const& e)
    {
        serialization::access::fail_in_file(e, path);
    }
}
}  // namespace

void random_config::write_to_json(std::string const& path, std::shared_ptr<random_config const> const& object)
{
    persistence::write_json_file(path, object);
}

std::shared_ptr<random_config const> random_config::read_from_json(std::string const& path)
{
    return read_in_file(path, persistence::read_json_file<random_config>);
}

void random_config::write_to_binary(std::string const& path, std::shared_ptr<random_config const> const& object)
{
    persistence::write_binary_file(path, object);
}

std::shared_ptr<random_config const> random_config::read_from_binary(std::string const& path)
{
    return read_in_file(path, persistence::read_binary_file<random_config>);
}

std::string random_config::json_to_string(std::shared_ptr<random_config const> const& object)
{
    return persistence::record_to_string(object);
}

namespace
{
persistence::registration<random_config> const registered;
}
}  // namespace quvira
