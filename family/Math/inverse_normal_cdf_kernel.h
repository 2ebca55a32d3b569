#pragma once

#include <cmath>
#include <cstddef>

// AS 241 over blocks of values, included by one translation unit per instruction set. Everything here has
// internal linkage and calls no template or inline function of a library (their copies are shared between
// units: the linker could keep an AVX-512 one for every caller).
namespace quvira::inverse_normal_details
{
using log_function = void (*)(double const* in, double* out, size_t n) noexcept;

// One block of at most `block` values; `log` takes the logarithms of the tails' probabilities.
using block_function = void (*)(double const* in, double* out, size_t n, log_function log) noexcept;

constexpr size_t block = 256;

void block_scalar(double const* in, double* out, size_t n, log_function log) noexcept;
void block_avx2(double const* in, double* out, size_t n, log_function log) noexcept;
void block_avx512(double const* in, double* out, size_t n, log_function log) noexcept;

namespace
{
// Coefficients of AS 241 (Wichura 1988), lowest degree first.
constexpr double central_numerator[8]   = {3.387132872796366608,   133.14166789178437745, 1971.5909503065514427,
                                           13731.693765509461125, 45921.953931549871457, 67265.770927008700853,
                                           33430.575583588128105, 2509.0809287301226727};
constexpr double central_denominator[8] = {1.0,                   42.313330701600911252, 687.1870074920579083,
                                           5394.1960214247511077, 21213.794301586595867, 39307.89580009271061,
                                           28729.085735721942674, 5226.495278852545925};
constexpr double near_numerator[8]      = {1.42343711074968357734,  4.6303378461565452959,   5.7694972214606914055,
                                           3.64784832476320460504,  1.27045825245236838258,  0.24178072517745061177,
                                           0.0227238449892691845833, 7.7454501427834140764e-4};
constexpr double near_denominator[8]    = {1.0,                     2.05319162663775882187,  1.6763848301838038494,
                                           0.68976733498510000455,  0.14810397642748007459,  0.0151986665636164571966,
                                           5.475938084995344946e-4, 1.05075007164441684324e-9};
constexpr double far_numerator[8]       = {6.6579046435011037772,   5.4637849111641143699,    1.7848265399172913358,
                                           0.29656057182850489123,  0.026532189526576123093,  0.0012426609473880784386,
                                           2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double far_denominator[8]     = {1.0,                     0.59983220655588793769,  0.13692988092273580531,
                                           0.0148753612908506148525, 7.868691311456132591e-4, 1.8463183175100546818e-5,
                                           1.4215117583164458887e-7, 2.04426310338993978564e-15};

constexpr double central_half_width = 0.425;

inline double polynomial(double const (&k)[8], double x)
{
    return ((((((k[7] * x + k[6]) * x + k[5]) * x + k[4]) * x + k[3]) * x + k[2]) * x + k[1]) * x + k[0];
}

inline double central(double q)
{
    double const r = 0.180625 - q * q;
    return q * polynomial(central_numerator, r) / polynomial(central_denominator, r);
}

inline bool in_tail(double p) { return !(std::fabs(p - 0.5) <= central_half_width); }

// The tail value from r = sqrt(-log(min(p, 1 - p))) > 0.
inline double tail_of_root(double r)
{
    return r <= 5.0 ? polynomial(near_numerator, r - 1.6) / polynomial(near_denominator, r - 1.6)
                    : polynomial(far_numerator, r - 5.0) / polynomial(far_denominator, r - 5.0);
}

inline double near_tail(double r)
{
    return polynomial(near_numerator, r - 1.6) / polynomial(near_denominator, r - 1.6);
}

// The central formula for every value first, in a loop that vectorises; then the tails, gathered without
// branches so that their logarithms, roots and polynomials also run over contiguous values. The far tail
// (r > 5, probabilities below 1.4e-11) and probabilities that are 0, 1 or no probability are redone one by
// one.
inline void inverse_normal_block(double const* in, double* out, size_t n, log_function log) noexcept
{
    double p[block], small[block] = {}, root[block], x[block];
    size_t tail[block];
    for (size_t i = 0; i < n; ++i)
        p[i] = in[i];
    for (size_t i = 0; i < n; ++i)
        out[i] = central(p[i] - 0.5);
    size_t m = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // min(p, 1 - p) in the form of a minimum instruction: the same choice as p < 0.5 on [0, 1], NaN
        // alike, and no branch to mispredict.
        double const v = p[i], w = 1.0 - v;
        small[m]       = v < w ? v : w;
        tail[m]        = i;
        m += in_tail(v) ? 1 : 0;
    }
    log(small, root, m);
    for (size_t j = 0; j < m; ++j)
        root[j] = std::sqrt(-root[j]);
    for (size_t j = 0; j < m; ++j)
        x[j] = near_tail(root[j]);
    for (size_t j = 0; j < m; ++j)
    {
        double const v = p[tail[j]], s = small[j];
        double       value = x[j];
        if (!(s > 0.0))
            value = s == 0.0 ? __builtin_inf() : __builtin_nan("");
        else if (!(root[j] <= 5.0))
            value = tail_of_root(root[j]);
        out[tail[j]] = v < 0.5 ? -value : value;
    }
}
}  // namespace
}  // namespace quvira::inverse_normal_details
