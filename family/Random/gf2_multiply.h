#pragma once

#include <cstddef>
#include <cstdint>

namespace quvira::random_detail
{
// out[0, 2n) = a[0, n) * b[0, n) over GF(2), schoolbook, with the carry-less multiply instruction: call
// only where the CPU has it.
void gf2_multiply_pclmul(uint64_t const* a, uint64_t const* b, size_t n, uint64_t* out) noexcept;
}  // namespace quvira::random_detail
