#pragma once

#include <cstddef>

// Loops over Monte-Carlo paths and grid points: contiguous rows, no branches inside, blocked so that a
// block of every row stays in cache while all factors pass over it. Each element sees the same
// operations in the same order as a row-by-row evaluation, so blocking does not change any bit.
namespace quvira::hjm
{
// sum_i u_i sum_j c(i, j) w_j for a row-major n x n matrix c.
double quadratic_form(double const* u, double const* c, double const* w, size_t n) noexcept;

// out[p] = out[p] - u_i x(i, p) for i = 0 .. n-1 in turn, x holding one row of `paths` values per factor.
void subtract_loadings(double* out, double const* x, size_t paths, double const* u, size_t n) noexcept;

// The per-step constants of one Monte-Carlo step of the HJM scheme (see propagate).
struct step_constants
{
    size_t        factors;
    double        half_q;   // 0.5 q, added to the discounting row
    double const* v;        // factor drifts
    double const* a;        // factor volatilities (sv row)
    double const* d;        // weights of the previous factor states in the discounting row
    double const* w;        // weights of the shifted normals in the discounting row
    double const* shift;    // change-of-measure shifts z_i
    double const* carry = nullptr;  // factors carried over the step (scaled states), none when null
};

// previous = states; then per path, with zeta_i = normals(i, p) - shift_i:
//   states(F, p) = (states(F, p) + half_q) + (d_i x_i + w_i zeta_i) summed over i in order,
//   states(i, p) = x_i - (v_i + a_i zeta_i), or carry_i x_i - (v_i + a_i zeta_i) with a carry,
// x_i being the factor state before the step. Rows of all three are `paths` long.
void propagate_paths(step_constants const& c, double const* normals, double* previous, double* states,
                     size_t paths) noexcept;
}  // namespace quvira::hjm
