#pragma once

#include <cstddef>

namespace quvira::hjm
{
// Reverse sweep of the lower Cholesky factorisation A = L L' of an n x n row-major matrix whose lower
// triangle is read: ADDS into the lower triangle of `out` the adjoint of those entries, given the
// factor and the adjoint of its lower triangle. `factor_adjoint` is used as work space (overwritten).
// In place and allocation-free, for the small matrices of the factor models; the factor must have a
// non-zero diagonal.
void cholesky_lower_aad(double* factor_adjoint, double const* factor, size_t n, double* out) noexcept;

// The same with the size known at compile time (N > 0, n is not read), so that the loops unroll; N = 0 takes n.
// The forward sweep, column by column: L(j,j) = sqrt(A(j,j) - sum_k<j L(j,k)^2) and, below it,
// L(i,j) = (A(i,j) - sum_k<j L(i,k) L(j,k)) / L(j,j). Undone from the last column back, each column's
// off-diagonal entries before its diagonal, since they were computed after it.
template <size_t N>
inline void cholesky_lower_aad(double* factor_adjoint, double const* factor, size_t n, double* out) noexcept
{
    if constexpr (N != 0)
        n = N;
    double*       gbar = factor_adjoint;
    double const* l    = factor;
    for (size_t j = n; j-- > 0;)
    {
        double const l_jj = l[j * n + j];
        for (size_t i = n; --i > j;)
        {
            double const t = gbar[i * n + j] / l_jj;
            out[i * n + j] += t;
            gbar[j * n + j] -= t * l[i * n + j];
            for (size_t k = 0; k < j; ++k)
            {
                gbar[i * n + k] -= t * l[j * n + k];
                gbar[j * n + k] -= t * l[i * n + k];
            }
        }
        double const s = 0.5 * gbar[j * n + j] / l_jj;
        out[j * n + j] += s;
        for (size_t k = 0; k < j; ++k)
            gbar[j * n + k] -= 2.0 * s * l[j * n + k];
    }
}
}  // namespace quvira::hjm
