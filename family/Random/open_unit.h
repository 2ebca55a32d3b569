#pragma once

#include <cstdint>

namespace quvira::random_detail
{
// Integer outputs to the open interval (0, 1): the centre of the integer's cell, never 0 or 1.
inline double open_unit_from_32(uint32_t bits) { return (static_cast<double>(bits) + 0.5) * 0x1p-32; }
inline double open_unit_from_64(uint64_t bits) { return (static_cast<double>(bits >> 11) + 0.5) * 0x1p-53; }

// The same value as open_unit_from_32 through a signed conversion, which vectorises: the sum is exact
// in a double, so the rounding is the same.
inline double open_unit_from_32_signed(uint32_t bits)
{
    return (static_cast<double>(static_cast<int32_t>(bits ^ 0x80000000U)) + 2147483648.5) * 0x1p-32;
}
}  // namespace quvira::random_detail
