// Compiled for AVX2: the shared block loop, vectorised for its registers.
#include "Math/inverse_normal_cdf_kernel.h"

namespace quvira::inverse_normal_details
{
void block_avx2(double const* in, double* out, size_t n, log_function log) noexcept
{
    inverse_normal_block(in, out, n, log);
}
}  // namespace quvira::inverse_normal_details
