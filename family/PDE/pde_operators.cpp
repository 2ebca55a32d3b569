#include "PDE/pde_operators.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Core/check.h"
#include "Core/check_message.h"
#include "PDE/pde_model_coefficients.h"
#include "Vectorization/vector_math.h"

namespace quvira::pde_details
{
void check_coefficient_set(pde_model_coefficients const* set, size_t axis, size_t nodes, char const* function)
{
    constexpr char const* file = "PDE/pde_operators";
    if (set == nullptr)
        details::check_fail(function, file, __LINE__, make_check_message("coefficients of axis ", axis, " are missing"));
    for (tensor<double> const* t : {&set->convection(), &set->diffusion(), &set->reaction()})
        if (t->size() != nodes)
            details::check_fail(function, file, __LINE__,
                                make_check_message("coefficients of axis ", axis, " hold ", t->size(),
                                                   " values where the grid has ", nodes, " nodes"));
}

axis_stencil make_stencil(std::vector<double> const& x, size_t stride, size_t nodes)
{
    size_t const n = x.size();
    axis_stencil s{n, stride, nodes / (n * stride), {}, {}};
    for (auto* w : {s.first, s.second})
        for (size_t k = 0; k < 3; ++k)
            w[k].assign(n, 0.0);
    for (size_t j = 1; j + 1 < n; ++j)
    {
        double const hm = x[j] - x[j - 1], hp = x[j + 1] - x[j], h = hm + hp;
        s.first[0][j]  = -hp / (hm * h);
        s.first[1][j]  = (hp - hm) / (hm * hp);
        s.first[2][j]  = hm / (hp * h);
        s.second[0][j] = 2.0 / (hm * h);
        s.second[1][j] = -2.0 / (hm * hp);
        s.second[2][j] = 2.0 / (hp * h);
    }
    double const h0 = x[1] - x[0], h1 = x[n - 1] - x[n - 2];
    s.first[1][0]     = -1.0 / h0;
    s.first[2][0]     = 1.0 / h0;
    s.first[0][n - 1] = -1.0 / h1;
    s.first[1][n - 1] = 1.0 / h1;
    return s;
}

namespace
{
// Calls f(p, j) for every node p, j its position along the axis, blocks outermost and the stride's
// run innermost (contiguous, so that the per-node work vectorises across lines).
template <typename F>
void for_each_node(axis_stencil const& axis, size_t first_j, size_t last_j, F f)
{
    size_t const s = axis.stride, block = axis.size * s;
    for (size_t o = 0; o < axis.blocks; ++o)
        for (size_t j = first_j; j < last_j; ++j)
        {
            size_t const base = o * block + j * s;
            for (size_t i = 0; i < s; ++i)
                f(base + i, j);
        }
}
}  // namespace

void fitted_reaction(double const* r, size_t n, double theta, double w, double* out)
{
    for (size_t p = 0; p < n; ++p)
        out[p] = w * r[p];
    vector_math::expm1(out, out, n);
    for (size_t p = 0; p < n; ++p)
    {
        double const e = out[p], fitted = e / (w * (1.0 + theta * e));
        out[p]         = std::isfinite(fitted) ? fitted : r[p];
    }
}

void build_band(axis_stencil const& axis, pde_model_coefficients const& coefficients, double const* reaction,
                band& out)
{
    double const* c = coefficients.convection().data();
    double const* d = coefficients.diffusion().data();
    double const* r = reaction != nullptr ? reaction : coefficients.reaction().data();
    double*       lo = out.lower.data();
    double*       di = out.diagonal.data();
    double*       up = out.upper.data();
    for_each_node(axis, 0, axis.size, [&](size_t p, size_t j) {
        lo[p] = c[p] * axis.first[0][j] + d[p] * axis.second[0][j];
        di[p] = c[p] * axis.first[1][j] + d[p] * axis.second[1][j] + r[p];
        up[p] = c[p] * axis.first[2][j] + d[p] * axis.second[2][j];
    });
}

void apply_band(axis_stencil const& axis, band const& A, double w, double const* u, double* out, bool transpose)
{
    size_t const  s  = axis.stride, n = axis.size;
    double const* lo = A.lower.data();
    double const* di = A.diagonal.data();
    double const* up = A.upper.data();
    // Transposed, node p takes the lower weight of p + s and the upper weight of p - s.
    for_each_node(axis, 0, n, [&](size_t p, size_t j) {
        double v = di[p] * u[p];
        if (j > 0)
            v += (transpose ? up[p - s] : lo[p]) * u[p - s];
        if (j + 1 < n)
            v += (transpose ? lo[p + s] : up[p]) * u[p + s];
        out[p] += w * v;
    });
}

void factor_band(axis_stencil const& axis, band const& A, double w, double* pivots, double* factors, bool transpose)
{
    size_t const  s  = axis.stride, n = axis.size;
    double const* lo = A.lower.data();
    double const* di = A.diagonal.data();
    double const* up = A.upper.data();
    for_each_node(axis, 0, n, [&](size_t p, size_t j) {
        double const b = 1.0 - w * di[p];
        double const c = j + 1 < n ? -w * (transpose ? lo[p + s] : up[p]) : 0.0;
        double const a = j > 0 ? -w * (transpose ? up[p - s] : lo[p]) : 0.0;
        double const m = j == 0 ? 1.0 / b : 1.0 / (b - a * factors[p - s]);
        pivots[p]      = m;
        factors[p]     = c * m;
    });
}

void substitute_band(axis_stencil const& axis, band const& A, double w, double const* pivots, double const* factors,
                     double const* rhs, double* x, bool transpose)
{
    size_t const  s  = axis.stride, n = axis.size;
    double const* lo = A.lower.data();
    double const* up = A.upper.data();
    for_each_node(axis, 0, n, [&](size_t p, size_t j) {
        if (j == 0)
        {
            x[p] = rhs[p] * pivots[p];
            return;
        }
        double const a = -w * (transpose ? up[p - s] : lo[p]);
        x[p]           = (rhs[p] - a * x[p - s]) * pivots[p];
    });
    size_t const block = n * s;
    for (size_t o = 0; o < axis.blocks; ++o)
        for (size_t j = n - 1; j-- > 0;)
        {
            size_t const base = o * block + j * s;
            for (size_t i = base; i < base + s; ++i)
                x[i] -= factors[i] * x[i + s];
        }
}

void apply_mixed(axis_stencil const& a, axis_stencil const& b, double rho, double const* d_a, double const* d_b,
                 double w, double const* u, double* out, bool transpose)
{
    size_t const         sa = a.stride, sb = b.stride;
    size_t const         middle = sb / (a.size * sa);  // runs of axis a inside one step of axis b
    std::ptrdiff_t const da = static_cast<std::ptrdiff_t>(sa), db = static_cast<std::ptrdiff_t>(sb);
    for (size_t ob = 0; ob < b.blocks; ++ob)
        for (size_t jb = 1; jb + 1 < b.size; ++jb)
            for (size_t m = 0; m < middle; ++m)
                for (size_t ja = 1; ja + 1 < a.size; ++ja)
                {
                    size_t const base = ob * b.size * sb + jb * sb + m * a.size * sa + ja * sa;
                    for (size_t p = base; p < base + sa; ++p)
                    {
                        double const scale = w * 2.0 * rho * std::sqrt(std::max(d_a[p] * d_b[p], 0.0));
                        double       sum   = 0.0;
                        for (std::ptrdiff_t kb = -1; kb <= 1; ++kb)
                            for (std::ptrdiff_t ka = -1; ka <= 1; ++ka)
                            {
                                double const         weight = scale * b.first[kb + 1][jb] * a.first[ka + 1][ja];
                                std::ptrdiff_t const offset = ka * da + kb * db;
                                if (transpose)
                                    out[static_cast<std::ptrdiff_t>(p) + offset] += weight * u[p];
                                else
                                    sum += weight * u[static_cast<std::ptrdiff_t>(p) + offset];
                            }
                        if (!transpose)
                            out[p] += sum;
                    }
                }
}
}  // namespace quvira::pde_details
