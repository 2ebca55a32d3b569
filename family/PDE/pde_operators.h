#pragma once

#include <cstddef>
#include <vector>

namespace quvira
{
class pde_model_coefficients;

namespace pde_details
{
// Finite-difference weights of one axis on a possibly uneven grid: entry j of first[k] and second[k]
// (k = 0, 1, 2 for the neighbours j - 1, j, j + 1) approximate the first and second derivative at
// node j to second order. On the two edges the second derivative is zero and the first is one-sided.
// Node j of the axis lies `stride` values after node j - 1; `blocks` runs of the axis fill the grid.
struct axis_stencil
{
    size_t              size   = 0;
    size_t              stride = 0;
    size_t              blocks = 0;
    std::vector<double> first[3];
    std::vector<double> second[3];
};

// Fails unless `set` exists and its three tensors hold `nodes` values each.
void check_coefficient_set(pde_model_coefficients const* set, size_t axis, size_t nodes, char const* function);

axis_stencil make_stencil(std::vector<double> const& x, size_t stride, size_t nodes);

// The tridiagonal operator of one axis at every node: lower, diagonal and upper weight.
struct band
{
    std::vector<double> lower, diagonal, upper;
};

// `reaction` replaces the set's reaction when not null.
void build_band(axis_stencil const& axis, pde_model_coefficients const& coefficients, double const* reaction,
                band& out);

// The reaction that makes a theta step of weight w grow a pure reaction r by exactly exp(w r):
// expm1(w r) / (w (1 + theta expm1(w r))), 2 tanh(w r / 2) / w for Crank-Nicolson; r itself where that
// is not finite. `out` may be `r`.
void fitted_reaction(double const* r, size_t n, double theta, double w, double* out);

// out += w A u, or w A' u with `transpose`. u and out must not overlap.
void apply_band(axis_stencil const& axis, band const& A, double w, double const* u, double* out, bool transpose);

// Factors I - w A, or I - w A' when `transpose`, line by line along the axis (Thomas): the reciprocal
// pivots and the upper factors, one value per node each. A step's results and half steps share them.
void factor_band(axis_stencil const& axis, band const& A, double w, double* pivots, double* factors, bool transpose);

// Solves (I - w A) x = rhs (or with A') from the factors of factor_band with the same A, w and
// `transpose`. rhs may be x itself.
void substitute_band(axis_stencil const& axis, band const& A, double w, double const* pivots, double const* factors,
                     double const* rhs, double* x, bool transpose);

// out += w 2 rho sqrt(d_a d_b) d2u/dx_a dx_b on the nodes inside both axes (zero on their edges), or
// its transpose; axis a must have the shorter stride. u and out must not overlap.
void apply_mixed(axis_stencil const& a, axis_stencil const& b, double rho, double const* d_a, double const* d_b,
                 double w, double const* u, double* out, bool transpose);
}  // namespace pde_details
}  // namespace quvira
