#include "Zivuzevad/models/hjm_functions.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "Core/check.h"
#include "Vectorization/vector_math.h"

namespace quvira::hjm
{
namespace
{
constexpr size_t max_nodes = 5;

// Nodes spread wider than this keep the difference quotient of sub-differences accurate;
// closer nodes take the series, whose terms fall below 1e-18 of the sum well within the loop bound.
constexpr double series_spread = 0.5;
// Five nodes lose more to each level of quotients; they keep the series, whose terms stay positive, up
// to this spread (its terms still fall below 1e-18 of the sum well within the loop bound).
constexpr double five_node_series_spread = 2.0;
constexpr int    series_terms  = 40;

// Below this magnitude psi takes its series: at the bound the quotient keeps all but three bits, and
// the first term left out of the series is under 1e-17.
constexpr double psi_series_bound = 0.25;
constexpr int    psi_series_terms = 12;

constexpr auto psi_coefficients = [] {
    std::array<double, psi_series_terms> c{};
    double factorial = 2.0;  // (n + 2)!
    for (int n = 0; n < psi_series_terms; ++n)
    {
        c[n] = (n + 1) / factorial;
        factorial *= n + 3;
    }
    return c;
}();

// psi's series sum over n of (n + 1) x^n / (n + 2)! by Estrin's scheme (pairs, then pairs of pairs): a chain of
// five products instead of Horner's eleven, one form for scalars and vector lanes so that both give the same
// bits. By reference: a vector of lanes wider than the build's baseline has no register convention.
template <typename T>
void psi_series(T const& x, T& sum)
{
    auto const& c  = psi_coefficients;
    T const     x2 = x * x, x4 = x2 * x2;
    T const     p0 = (c[0] + c[1] * x) + x2 * (c[2] + c[3] * x);
    T const     p1 = (c[4] + c[5] * x) + x2 * (c[6] + c[7] * x);
    T const     p2 = (c[8] + c[9] * x) + x2 * (c[10] + c[11] * x);
    sum            = p0 + x4 * (p1 + x4 * p2);
}
static_assert(psi_series_terms == 12, "psi_series takes twelve terms");

// exp[0, y_1, ..., y_m] for 0 <= y_i below the series spread: the sum over k of h_k(y) / (m + k)!, h_k being
// the complete homogeneous polynomial of degree k; every term is non-negative.
double clustered(double const* y, size_t m)
{
    double h[series_terms] = {1.0};  // h_k of the variables taken so far
    for (size_t i = 0; i < m; ++i)
        for (int k = 1; k < series_terms; ++k)
            h[k] += y[i] * h[k - 1];
    double factorial = 1.0;
    for (size_t j = 2; j <= m; ++j)
        factorial *= static_cast<double>(j);
    double sum = h[0] / factorial;
    for (int k = 1; k < series_terms; ++k)
    {
        factorial *= static_cast<double>(m) + k;
        double const term = h[k] / factorial;
        sum += term;
        if (term <= sum * 1e-18)
            break;
    }
    return sum;
}

// Nodes sorted increasingly.
double sorted_divided_difference(double const* p, size_t n)
{
    double const spread = p[n - 1] - p[0];
    if (n == 1)
        return std::exp(p[0]);
    if (n == 2)
        return std::exp(p[0]) * phi(spread);
    if (spread >= (n == 5 ? five_node_series_spread : series_spread))
        return (sorted_divided_difference(p + 1, n - 1) - sorted_divided_difference(p, n - 1)) / spread;
    double y[max_nodes];
    for (size_t i = 1; i < n; ++i)
        y[i - 1] = p[i] - p[0];
    return std::exp(p[0]) * clustered(y, n - 1);
}
}  // namespace

double psi(double x, double phi_of_x) noexcept
{
    double const magnitude = std::fabs(x);
    if (magnitude < small_argument)
        return 0.5;
    if (magnitude >= psi_series_bound)
        return (1.0 + (x - 1.0) * phi_of_x) / x;
    double sum = 0.0;
    psi_series(x, sum);
    return sum;
}

double psi(double x) noexcept
{
    return psi(x, std::fabs(x) < psi_series_bound ? 0.0 : phi(x));
}

// Vectors of eight lanes, both forms evaluated and one kept per lane; fewer than eight values through plain arrays
// (inserting lane by lane into a vector stalls), the unused lanes at x = 0, whose quotient is never kept. Built for
// the widest vector unit the machine has (no contraction, so every build gives the same bits).
__attribute__((target_clones("avx512f", "avx2", "default"))) void psi(double const* x, double const* phi_of_x,
                                                                      double* out, size_t n) noexcept
{
    constexpr size_t width = 8;
    using lanes            = double __attribute__((vector_size(width * sizeof(double))));
    auto const lane_psi    = [](double const* x, double const* phi, double* out) {
        lanes v, p, sum;
        std::memcpy(&v, x, sizeof(lanes));
        std::memcpy(&p, phi, sizeof(lanes));
        psi_series(v, sum);
        lanes const quotient  = (1.0 + (v - 1.0) * p) / v;
        lanes const magnitude = v < 0.0 ? -v : v;
        sum = magnitude < small_argument ? 0.5 + v * 0.0 : magnitude >= psi_series_bound ? quotient : sum;
        std::memcpy(out, &sum, sizeof(lanes));
    };
    size_t i = 0;
    for (; i + width <= n; i += width)
        lane_psi(x + i, phi_of_x + i, out + i);
    if (i == n)
        return;
    if (n >= width)  // the last whole vector again, ending at n: the overlap gets the same values
        return lane_psi(x + n - width, phi_of_x + n - width, out + n - width);
    double tail_x[width] = {}, tail_p[width] = {}, tail[width];
    std::copy(x, x + n, tail_x);
    std::copy(phi_of_x, phi_of_x + n, tail_p);
    lane_psi(tail_x, tail_p, tail);
    std::copy(tail, tail + n, out);
}

void phi(double const* x, double* out, size_t n) noexcept
{
    vector_math::expm1(x, out, n);
    for (size_t i = 0; i < n; ++i)
        out[i] = std::fabs(x[i]) < small_argument ? 1.0 + 0.5 * x[i] : out[i] / x[i];
}

double exp_divided_difference(double const* nodes, size_t n)
{
    if (n < 1 || n > max_nodes)
        details::check_fail("exp_divided_difference", "Zivuzevad/models/hjm_functions", __LINE__,
                            "between 1 and 5 nodes are supported");
    double p[max_nodes];
    double nan_sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        p[i] = nodes[i];
        nan_sum += nodes[i] - nodes[i];
    }
    if (nan_sum != 0.0)
        return nan_sum;  // NaN (or inf - inf): no ordering exists
    std::sort(p, p + n);
    return sorted_divided_difference(p, n);
}
}  // namespace quvira::hjm
