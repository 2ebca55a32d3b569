#pragma once

#include <bit>
#include <cstdint>

namespace quvira::random_detail
{
// Integer outputs to the open interval (0, 1): the centre of the integer's cell, never 0 or 1.
inline double open_unit_from_32(uint32_t bits) { return (static_cast<double>(bits) + 0.5) * 0x1p-32; }

// The largest double below 1, the lower end of the last of 2^53 cells.
constexpr double below_one = 0x1.fffffffffffffp-1;

// The top 53 bits h: the centre (h + 1/2) 2^-53 of the cell, exact for h < 2^52. Above, a cell is one ulp
// wide and its centre a tie between its ends, which goes to the even one (the lower end for even h, the
// upper for odd h: no bias); the last cell's upper end is 1, so it takes its lower end.
inline double open_unit_from_64(uint64_t bits)
{
    // 53 bits fit a signed integer, whose conversion is one instruction.
    double const u = (static_cast<double>(static_cast<int64_t>(bits >> 11)) + 0.5) * 0x1p-53;
    return u < below_one ? u : below_one;
}

// The same value as open_unit_from_64 in operations that vectorise without a 64-bit integer conversion:
// the top 53 bits h = 2y + l give the double 2y + l exactly, y from its bits under the exponent of 2^52.
inline double open_unit_from_53(uint64_t bits)
{
    uint64_t const h = bits >> 11;
    double const   y = std::bit_cast<double>(0x4330000000000000ULL | (h >> 1)) - 0x1p52;
    double const   l = std::bit_cast<double>((0ULL - (h & 1U)) & 0x3ff0000000000000ULL);
    double const   u = (2.0 * y + l + 0.5) * 0x1p-53;
    return u < below_one ? u : below_one;
}

// The same value as open_unit_from_32 through a signed conversion, which vectorises: the sum is exact
// in a double, so the rounding is the same.
inline double open_unit_from_32_signed(uint32_t bits)
{
    return (static_cast<double>(static_cast<int32_t>(bits ^ 0x80000000U)) + 2147483648.5) * 0x1p-32;
}
}  // namespace quvira::random_detail
