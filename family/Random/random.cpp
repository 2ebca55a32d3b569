#include "Random/random.h"

#include "Core/check.h"
#include "Random/mersenne_twister.h"
#include "Random/pseudo_random.h"
#include "Random/sobol_random.h"
#include "Random/well_generator.h"

namespace quvira
{
namespace
{
constexpr char const* source = "Random/random";

template <class Engine>
std::shared_ptr<random> make_pseudo_random(uint64_t seed)
{
    return std::make_shared<random_detail::pseudo_random<Engine>>(Engine(seed));
}
}

random::~random() = default;

void random::check_output(double const* output, size_t size, char const* function)
{
    if (output == nullptr && size > 0)
        details::check_fail(function, source, __LINE__, "null output buffer for a non-empty draw");
}

std::shared_ptr<random> random::random_generator_factory(random_type                                   type,
                                                         std::shared_ptr<random_settings const> const& settings)
{
    using namespace random_detail;
    if (!settings)
        details::check_fail("random_generator_factory", source, __LINE__, "null random settings");
    if (settings->type() != CPU)
        details::check_fail("random_generator_factory", source, __LINE__,
                            "unsupported device type " + std::to_string(settings->type()) +
                                ": only CPU generators exist");
    switch (type)
    {
        case SOBOL: return make_sobol_random(*settings, false);
        case SOBOL_BROWNIAN_BRIDGE: return make_sobol_random(*settings, true);
        case WELL_19937: return make_pseudo_random<well_generator<well19937a_parameters>>(settings->seed());
        case WELL_44497: return make_pseudo_random<well_generator<well44497a_parameters>>(settings->seed());
        case MERSENNE_TWISTER: return make_pseudo_random<mersenne_twister>(settings->seed());
    }
    details::check_fail("random_generator_factory", source, __LINE__,
                        "unknown random type " + std::to_string(static_cast<int>(type)));
}

bool random::generate_upfront_onley(random_type type) { return type == SOBOL || type == SOBOL_BROWNIAN_BRIDGE; }
}  // namespace quvira
