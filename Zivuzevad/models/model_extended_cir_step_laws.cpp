#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Vectorization/vector_math.h"
#include "Zivuzevad/models/model_extended_cir_internal.h"

namespace quvira::extended_cir
{
namespace
{
// By value, so that the loops see a select rather than a choice of address.
inline double at_least(double value, double floor)
{
    return value > floor ? value : floor;
}

// Phi(-a) for a >= 0 from g = exp(-a^2 / 2): Hart's rational function below 5 sqrt(2), his continued fraction
// beyond (Hart 1968, as given by West, "Better approximations to cumulative normal functions", 2005),
// each as one quotient, so that the caller's loop makes one division and no branch. Relative error 2e-14
// to a = 3, 5e-11 to 5 and 2e-8 in the far tail.
inline double normal_tail(double a, double g)
{
    double const p =
        ((((((3.52624965998911e-02 * a + 0.700383064443688) * a + 6.37396220353165) * a + 33.912866078383) * a +
           112.079291497871) * a + 221.213596169931) * a + 220.206867912376);
    double const q =
        (((((((8.83883476483184e-02 * a + 1.75566716318264) * a + 16.064177579207) * a + 86.7807322029461) * a +
            296.564248779674) * a + 637.333633378831) * a + 793.826512519948) * a + 440.413735824752);
    // a + 1 / (a + 2 / (a + 3 / (a + 4 / (a + 0.65)))) = top / bottom
    double top = a + 0.65, bottom = 1.0;
    for (int k = 4; k >= 1; --k)
    {
        double const next = a * top + k * bottom;
        bottom            = top;
        top               = next;
    }
    bool const near = a < 7.07106781186547;
    return g * (near ? p : bottom) / (near ? q : 2.506628274631 * top);
}
}  // namespace

// u^2 = sqrt(lambda (lambda + 2) + d) - lambda is formed as (2 lambda + d) / (sqrt(...) + lambda), which
// keeps its digits when lambda is large (a small volatility). d - u^2 = (d - 1)(d + 2 lambda) / (...) is
// not negative for d >= 1 but for rounding, which the floor at zero removes. Both laws are built for the
// widest vector unit the machine has (no contraction, so every build gives the same bits).
__attribute__((target_clones("avx512f", "avx2", "default"))) void shifted_square(size_t n, double* lambda,
                                                                                 double const* z, double d,
                                                                                 double c, double s1, double* x)
{
    if (n == 0 || n > step_chunk)  // never from propagate; tells the compiler the temporaries get written
        return;
    alignas(64) double u2[step_chunk], root[step_chunk];
    for (size_t j = 0; j < n; ++j)
        root[j] = lambda[j] * (lambda[j] + 2.0) + d;
    vector_math::sqrt(root, root, n);
    for (size_t j = 0; j < n; ++j)
    {
        double const top = 2.0 * lambda[j] + d;
        double const q   = top / (root[j] + lambda[j]);
        u2[j]            = top > 0.0 ? q : 0.0;
    }
    vector_math::sqrt(u2, root, n);
    vector_math::sqrt(lambda, lambda, n);
    for (size_t j = 0; j < n; ++j)
    {
        double const w = root[j] * z[j] + lambda[j];
        x[j]           = c * std::max(0.0, w * w + d - u2[j]) - s1;
    }
}

// Andersen, "Efficient simulation of the Heston stochastic volatility model" (2007), with r = 2 / psi =
// mean^2 / (d + 2 lambda): the quadratic where r >= 4/3, b^2 = r - 1 + sqrt(r (r - 1)), a = mean / (1 + b^2);
// else 1 - p = 2 r / (2 + r) and y1 / c = ln((1 - p) / (1 - U)) mean (2 + r) / (2 r) where 1 - U < 1 - p,
// zero elsewhere. Both are formed for every path and the law's one is kept (no branch, no division
// under a condition: the loops stay vector loops); with lambda = d = 0 the draw is zero. 1 - U = Phi(-z)
// keeps its digits in the upper tail that the exponential draws from.
__attribute__((target_clones("avx512f", "avx2", "default"))) void quadratic_exponential(size_t n, double* lambda,
                                                                                        double const* z, double d,
                                                                                        double c, double s1,
                                                                                        double* x)
{
    if (n == 0 || n > step_chunk)
        return;
    constexpr double   quadratic_bound = 4.0 / 3.0;
    alignas(64) double ratio[step_chunk], b2[step_chunk], b[step_chunk], odds[step_chunk];
    for (size_t j = 0; j < n; ++j)
    {
        double const mean = lambda[j] + d, spread = d + 2.0 * lambda[j];
        ratio[j]          = mean * mean / at_least(spread, DBL_MIN);  // 0 with lambda = d = 0
        double const r    = at_least(ratio[j], quadratic_bound);
        b[j]              = r * (r - 1.0);
        odds[j]           = -0.5 * z[j] * z[j];
    }
    vector_math::sqrt(b, b, n);
    vector_math::exp(odds, odds, n);
    for (size_t j = 0; j < n; ++j)
    {
        b2[j]                 = at_least(ratio[j], quadratic_bound) - 1.0 + b[j];
        double const tail     = normal_tail(std::abs(z[j]), odds[j]);
        double const survival = z[j] >= 0.0 ? tail : 1.0 - tail;  // 1 - U
        // (1 - p) / (1 - U) where 1 - U < 1 - p, else 1
        double const twice = 2.0 * ratio[j], share = (2.0 + ratio[j]) * survival;
        double const quotient = twice / at_least(share, DBL_MIN);
        odds[j]               = share < twice ? quotient : 1.0;
    }
    vector_math::sqrt(b2, b, n);
    vector_math::log(odds, odds, n);
    for (size_t j = 0; j < n; ++j)
    {
        double const mean        = lambda[j] + d;
        double const w           = b[j] + z[j];
        double const quadratic   = mean / (1.0 + b2[j]) * w * w;
        double const scale       = mean * (2.0 + ratio[j]) / (2.0 * at_least(ratio[j], DBL_MIN));
        double const exponential = odds[j] * scale;
        x[j]                     = c * (ratio[j] >= quadratic_bound ? quadratic : exponential) - s1;
    }
}
}  // namespace quvira::extended_cir
