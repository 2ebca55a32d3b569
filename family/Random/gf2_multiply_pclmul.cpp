// Compiled with -mpclmul: intrinsics only.
#include <immintrin.h>

#include "Random/gf2_multiply.h"

namespace quvira::random_detail
{
void gf2_multiply_pclmul(uint64_t const* a, uint64_t const* b, size_t n, uint64_t* out) noexcept
{
    for (size_t i = 0; i < 2 * n; ++i)
        out[i] = 0;
    for (size_t i = 0; i < n; ++i)
    {
        __m128i const x = _mm_cvtsi64_si128(static_cast<long long>(a[i]));
        for (size_t j = 0; j < n; ++j)
        {
            __m128i const p = _mm_clmulepi64_si128(x, _mm_cvtsi64_si128(static_cast<long long>(b[j])), 0);
            out[i + j] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(p));
            out[i + j + 1] ^= static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(p, p)));
        }
    }
}
}  // namespace quvira::random_detail
