/*
 * Runs the per-path loops of the HJM scheme in blocks of 512 paths. propagate_paths, per block,
 * saves the discounting row into previous and starts its new value from the old value plus half_q.
 * It then lets propagate_block update each factor row and add that factor's terms to the block's
 * discounting before writing the result back.
 */
#include "Zivuzevad/models/path_kernels.h"

#include <algorithm>

namespace quvira::hjm
{
namespace
{
// Paths per block: a block of each of the few rows involved fits in the first-level cache.
constexpr size_t block = 512;
}  // namespace

// Row i of c is dotted with w and weighted by u_i; n = 0 gives 0.
double quadratic_form(double const* u, double const* c, double const* w, size_t n) noexcept
{
    double q = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        double cw = 0.0;
        for (size_t j = 0; j < n; ++j)
            cw += c[i * n + j] * w[j];
        q += u[i] * cw;
    }
    return q;
}

void subtract_loadings(double* out, double const* x, size_t paths, double const* u, size_t n) noexcept
{
    for (size_t p0 = 0; p0 < paths; p0 += block)
    {
        // The last block may be short: with 1000 paths, blocks cover paths 0 to 511 and 512 to
        // 999, each seeing all n factors before the next begins.
        size_t const m = std::min(block, paths - p0);
        double* __restrict o = out + p0;
        for (size_t i = 0; i < n; ++i)
        {
            double const* __restrict xi = x + i * paths + p0;
            double const ui             = u[i];
            for (size_t p = 0; p < m; ++p)
                o[p] = o[p] - ui * xi[p];
        }
    }
}

namespace
{
// Carry is a template argument, so the per-path loop holds no branch on it.
template <bool Carry>
void propagate_block(step_constants const& c, double const* normals, double* previous, double* states, size_t paths,
                     size_t p0, size_t m, double* __restrict acc) noexcept
{
    size_t const F = c.factors;
    for (size_t i = 0; i < F; ++i)
    {
        double* __restrict si       = states + i * paths + p0;
        double* __restrict bi       = previous + i * paths + p0;
        double const* __restrict zi = normals + i * paths + p0;
        double const v = c.v[i], a = c.a[i], d = c.d[i], w = c.w[i], z = c.shift[i];
        double const r = Carry ? c.carry[i] : 1.0;
        for (size_t p = 0; p < m; ++p)
        {
            double const x    = si[p];
            double const zeta = zi[p] - z;
            // previous takes the state before it is overwritten on the next line.
            bi[p]             = x;
            if constexpr (Carry)
                si[p] = r * x - (v + a * zeta);
            else
                si[p] = x - (v + a * zeta);
            // Factors add to the discounting in order 0 to F-1, the order the header promises.
            acc[p] = acc[p] + (d * x + w * zeta);
        }
    }
}
}  // namespace

void propagate_paths(step_constants const& c, double const* normals, double* previous, double* states,
                     size_t paths) noexcept
{
    size_t const F = c.factors;
    // Holds the block's new discounting until every factor has added to it; it is copied back into
    // row F at the end of the block.
    alignas(64) double discounting[block];
    for (size_t p0 = 0; p0 < paths; p0 += block)
    {
        size_t const m = std::min(block, paths - p0);
        double* __restrict sF   = states + F * paths + p0;
        double* __restrict bF   = previous + F * paths + p0;
        double* __restrict acc  = discounting;
        double const half_q     = c.half_q;
        for (size_t p = 0; p < m; ++p)
        {
            bF[p]  = sF[p];
            acc[p] = sF[p] + half_q;
        }
        // A null carry selects the kernel that keeps x with factor 1.
        if (c.carry)
            propagate_block<true>(c, normals, previous, states, paths, p0, m, acc);
        else
            propagate_block<false>(c, normals, previous, states, paths, p0, m, acc);
        std::copy_n(acc, m, sF);
    }
}
}  // namespace quvira::hjm
