#pragma once

#include <cstddef>

#include "Vectorization/work_buffer.h"

namespace quvira::hjm_kernels
{
// Work storage of one pricing, zeroed: inline for the usual handful of factors and dates.
template <size_t Inline>
using work_array = work_buffer<double, Inline>;
// 2 KB: a decomposition of 40 dates and 3 factors with its boundary pieces fits.
using work = work_array<256>;
}  // namespace quvira::hjm_kernels
