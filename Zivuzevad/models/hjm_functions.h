#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "Zivuzevad/export.h"

// Scalar building blocks of the Markovian HJM closed forms.
namespace quvira::hjm
{
// Below this magnitude the quotient forms lose all digits and their limits take over.
inline constexpr double small_argument = std::numeric_limits<double>::epsilon();

// expm1(x) / x, the mean of exp over [0, x].
inline double phi(double x)
{
    return std::fabs(x) < small_argument ? 1.0 + 0.5 * x : std::expm1(x) / x;
}

// out[i] = phi(x[i]) for n values, the exponentials as one vector call; out must not be x.
ZIVUZEVAD_EXPORT void phi(double const* x, double* out, size_t n) noexcept;

// (x exp(x) - expm1(x)) / x^2 = (1 + (x - 1) phi(x)) / x, the derivative of phi. The quotient loses
// digits as x shrinks (half of them by 1e-8), so small arguments take the series. The second form
// reuses a phi(x) already at hand; it is not read for small arguments.
ZIVUZEVAD_EXPORT double psi(double x, double phi_of_x) noexcept;
ZIVUZEVAD_EXPORT double psi(double x) noexcept;
// out[i] = psi(x[i], phi_of_x[i]) for n values, both forms evaluated and one kept, so that the loop vectorises.
ZIVUZEVAD_EXPORT void psi(double const* x, double const* phi_of_x, double* out, size_t n) noexcept;

// Whether none of n adjoints is worth carrying: all below small_argument in magnitude (a NaN is).
inline bool negligible(double const* adjoints, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(adjoints[i]) < small_argument))
            return false;
    return true;
}

// negligible for a few values (a row, a slice) that are mostly exact zeros: those, of either sign, in one test
// without a branch per value.
inline bool few_negligible(double const* adjoints, size_t n) noexcept
{
    std::uint64_t magnitudes = 0;
    for (size_t i = 0; i < n; ++i)
        magnitudes |= std::bit_cast<std::uint64_t>(adjoints[i]) << 1;
    return magnitudes == 0 || negligible(adjoints, n);
}

// The divided difference exp[x_0, ..., x_{n-1}] of exp at 1 to 5 nodes (repeats allowed), within some 20
// ulps for any nodes: the closed forms of the model integrate products of exponentials, whose
// difference quotients cancel when the rates are small. exp[0, x] = phi(x); exp[0, x, x] = psi(x); the
// derivative with respect to node x_i is the difference with x_i repeated.
ZIVUZEVAD_EXPORT double exp_divided_difference(double const* nodes, size_t n);

inline double exp_divided_difference(double x0, double x1, double x2)
{
    double const nodes[] = {x0, x1, x2};
    return exp_divided_difference(nodes, 3);
}

inline double exp_divided_difference(double x0, double x1, double x2, double x3)
{
    double const nodes[] = {x0, x1, x2, x3};
    return exp_divided_difference(nodes, 4);
}

inline double exp_divided_difference(double x0, double x1, double x2, double x3, double x4)
{
    double const nodes[] = {x0, x1, x2, x3, x4};
    return exp_divided_difference(nodes, 5);
}
}  // namespace quvira::hjm
