/*
 * Evaluates the standard normal quantile for one value or for an array. The array form picks a
 * block routine and a logarithm once per call from the active instruction set. It then feeds the
 * input through them in blocks of at most `block` values, and every block routine runs the same
 * shared kernel.
 */
#include "Math/inverse_normal_cdf.h"

#include <algorithm>
#include <limits>

#include "Math/inverse_normal_cdf_kernel.h"
#include "Vectorization/vector_math.h"

namespace quvira
{
namespace inverse_normal_details
{
void block_scalar(double const* in, double* out, size_t n, log_function log) noexcept
{
    inverse_normal_block(in, out, n, log);
}
}  // namespace inverse_normal_details

namespace
{
using namespace inverse_normal_details;

void c_library_log(double const* in, double* out, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        out[i] = std::log(in[i]);
}
}  // namespace

double inverse_normal_cdf(double p) noexcept
{
    // The negated test sends NaN to NaN as well as values outside [0, 1].
    if (!(p >= 0.0 && p <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (!in_tail(p))
        return central(p - 0.5);
    double const small = p < 0.5 ? p : 1.0 - p;
    if (small == 0.0)
        return p < 0.5 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    double const x = tail_of_root(std::sqrt(-std::log(small)));
    return p < 0.5 ? -x : x;
}

void inverse_normal_cdf(double const* in, double* out, size_t n) noexcept
{
    block_function block_of = &block_scalar;
    log_function   log      = &c_library_log;
    switch (vector_math::active_instruction_set())
    {
        case vector_math::instruction_set::avx512:
            block_of = &block_avx512;
            log      = &vector_math::log;
            break;
        case vector_math::instruction_set::avx2: block_of = &block_avx2; break;
        default: break;
    }
    // The last block takes the remainder: with n = 600 the blocks hold 256, 256 and 88 values.
    for (size_t start = 0; start < n; start += block)
        block_of(in + start, out + start, std::min(block, n - start), log);
}
}  // namespace quvira
