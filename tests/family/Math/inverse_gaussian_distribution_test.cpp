#include <gtest/gtest.h>

#include <boost/math/quadrature/gauss_kronrod.hpp>

#include <cmath>

#include "Math/inverse_gaussian_distribution.h"

namespace quvira
{
namespace
{
// P(first passage of 1 by W + m t before y), by integrating the first-passage density over [0, y] split around its
// mode, where a large drift concentrates it.
double integrated(double y, double m)
{
    auto const density = [m](double t) {
        return t <= 0.0 ? 0.0 : std::exp(-(1.0 - m * t) * (1.0 - m * t) / (2.0 * t)) / std::sqrt(2.0 * M_PI * t * t * t);
    };
    double const mode = m > 0.0 ? std::min(y, 1.0 / m) : y;
    double       sum  = 0.0;
    double const edges[] = {0.0, 0.5 * mode, 0.9 * mode, mode, std::min(y, 1.1 * mode + 1e-300), y};
    for (int i = 0; i + 1 < 6; ++i)
        if (edges[i + 1] > edges[i])
            sum += boost::math::quadrature::gauss_kronrod<double, 61>::integrate(density, edges[i], edges[i + 1], 15,
                                                                                1e-14);
    return sum;
}
}  // namespace

TEST(inverse_gaussian_distribution, matches_the_integrated_first_passage_density)
{
    struct point
    {
        double y, m;
    };
    for (auto const p : {point{0.5, 1.0}, point{2.0, 0.3}, point{1.0, -0.7}, point{3.0, 0.0}, point{0.002, 500.0},
                         point{0.00205, 500.0}, point{0.1, 40.0}})
    {
        double const expected = integrated(p.y, p.m);
        EXPECT_NEAR(inverse_gaussian_distribution::first_passage_cdf(p.y, p.m), expected, 1e-12)
            << "y " << p.y << " m " << p.m;
        if (p.m != 0.0)
        {
            EXPECT_NEAR(inverse_gaussian_distribution::cdf(p.y * p.m, p.m), expected, 1e-12)
                << "y " << p.y << " m " << p.m;
        }
    }
}

TEST(inverse_gaussian_distribution, edges_without_nan)
{
    // Large shapes: the naive e^{2 lambda} N(-z) is inf * 0.
    for (double const lambda : {350.0, 500.0, 5000.0})
        for (double const x : {0.5, 0.99, 1.0, 1.01, 2.0})
        {
            double const p = inverse_gaussian_distribution::cdf(x, lambda);
            EXPECT_TRUE(p >= 0.0 && p <= 1.0) << x << " " << lambda << " " << p;
        }
    EXPECT_NEAR(inverse_gaussian_distribution::cdf(1.0, 5000.0), 0.5, 0.01);
    EXPECT_EQ(inverse_gaussian_distribution::cdf(0.0, 2.0), 0.0);
    EXPECT_EQ(inverse_gaussian_distribution::cdf(-1.0, 2.0), 0.0);
    EXPECT_EQ(inverse_gaussian_distribution::first_passage_cdf(-1.0, 2.0), 0.0);
    EXPECT_TRUE(std::isnan(inverse_gaussian_distribution::cdf(0.0, 0.0)));
    // In the end a positive drift always reaches the level, a negative one with probability e^{2m}.
    EXPECT_EQ(inverse_gaussian_distribution::first_passage_cdf(INFINITY, 0.3), 1.0);
    EXPECT_DOUBLE_EQ(inverse_gaussian_distribution::first_passage_cdf(INFINITY, -0.3), std::exp(-0.6));
    EXPECT_NEAR(inverse_gaussian_distribution::first_passage_cdf(1e8, -0.3), std::exp(-0.6), 1e-12);
}
}  // namespace quvira
