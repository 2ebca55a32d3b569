#include "Math/inverse_gaussian_distribution.h"

#include <cmath>
#include <limits>

namespace quvira
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// exp(u^2) erfc(u) for u >= 0: directly while erfc keeps its digits and exp(u^2) stays finite, else by the
// asymptotic series, which has converged to rounding there.
double erfcx(double u)
{
    if (u < 25.0)
        return std::exp(u * u) * std::erfc(u);
    double const v = 1.0 / (2.0 * u * u);
    return (1.0 - v * (1.0 - 3.0 * v * (1.0 - 5.0 * v * (1.0 - 7.0 * v)))) / (u * std::sqrt(pi));
}

double normal_cdf(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// P(first passage of 1 by W_t + m t <= y) for y > 0 and any m.
double first_passage(double y, double m)
{
    double const s = std::sqrt(y);
    // e^{2m} N(-(my + 1)/s) = e^{2m - u^2} erfcx(u) / 2 with u = (my + 1)/(s sqrt 2) when u >= 0, and
    // 2m - u^2 = -(my - 1)^2 / (2y) without cancellation.
    double const u      = (m * y + 1.0) / (s * std::sqrt(2.0));
    double const second = u >= 0.0 ? 0.5 * std::exp(-(m * y - 1.0) * (m * y - 1.0) / (2.0 * y)) * erfcx(u)
                                    : std::exp(2.0 * m) * normal_cdf(-(m * y + 1.0) / s);
    return normal_cdf((m * y - 1.0) / s) + second;
}
}  // namespace

double inverse_gaussian_distribution::cdf(double x, double lambda)
{
    if (std::isnan(x) || std::isnan(lambda) || lambda == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (lambda > 0.0 && x <= 0.0)
        return 0.0;
    if (lambda < 0.0 && x >= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return first_passage(x / lambda, lambda);
}

double inverse_gaussian_distribution::first_passage_cdf(double y, double m)
{
    if (std::isnan(y) || std::isnan(m))
        return std::numeric_limits<double>::quiet_NaN();
    if (y <= 0.0)
        return 0.0;
    if (std::isinf(y))
        return m >= 0.0 ? 1.0 : std::exp(2.0 * m);
    return first_passage(y, m);
}
}  // namespace quvira
