#pragma once

#include <cstdint>

namespace quvira
{
// The generators that random::random_generator_factory builds.
enum random_type : int32_t
{
    SOBOL                 = 0,
    SOBOL_BROWNIAN_BRIDGE = 1,
    WELL_19937            = 2,
    WELL_44497            = 3,
    MERSENNE_TWISTER      = 4
};

// Whether a stored integer names one of the generators above.
constexpr bool is_random_type(long long value)
{
    return value >= SOBOL && value <= MERSENNE_TWISTER;
}
}  // namespace quvira
