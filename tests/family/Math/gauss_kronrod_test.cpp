#include <gtest/gtest.h>

#include <cmath>

#include "Math/gaussian_quadrature.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
struct full_rule
{
    vector<double> x, kronrod, gauss;
    explicit full_rule(size_t n) : x(n + 1), kronrod(2 * n + 1), gauss(n + 1)
    {
        gaussian_quadrature::gauss_kronrod(n, x, kronrod, gauss, 1e-14, 20);
        for (size_t i = 0; i < n; ++i)
            kronrod[2 * n - i] = kronrod[i];
    }
    double abscissa(size_t i) const
    {
        size_t const n = x.size() - 1;
        return i <= n ? x[i] : -x[2 * n - i];
    }
};

// Integral over [-1, 1] of x^k.
double monomial_integral(int k)
{
    return k % 2 == 1 ? 0.0 : 2.0 / (k + 1);
}

TEST(gaussian_quadrature_gauss_kronrod, layout_symmetry_and_exactness)
{
    for (size_t n : {7u, 10u, 15u, 20u, 24u, 25u, 30u})
    {
        SCOPED_TRACE(n);
        full_rule const rule(n);
        EXPECT_EQ(rule.x[n], 0.0);
        for (size_t i = 0; i < n; ++i)
            EXPECT_GT(rule.x[i], rule.x[i + 1]);
        EXPECT_LT(rule.x[0], 1.0);

        double sum = 0.0;
        for (size_t i = 0; i < 2 * n + 1; ++i)
        {
            EXPECT_EQ(rule.kronrod[i], rule.kronrod[2 * n - i]);
            sum += rule.kronrod[i];
        }
        EXPECT_NEAR(sum, 2.0, 1e-14);

        // Kronrod exact to degree 3n + 1, the embedded Gauss rule to 2n - 1 (Gauss points at odd positions).
        for (int k = 0; k <= static_cast<int>(3 * n + 1); ++k)
        {
            double kronrod = 0.0, gauss = 0.0;
            for (size_t i = 0; i < 2 * n + 1; ++i)
            {
                double const power = std::pow(rule.abscissa(i), k);
                kronrod += rule.kronrod[i] * power;
                size_t const half = i <= n ? i : 2 * n - i;
                if (half % 2 == 1)
                    gauss += rule.gauss[half] * power;
                else
                {
                    EXPECT_EQ(rule.gauss[half], 0.0);
                }
            }
            EXPECT_NEAR(kronrod, monomial_integral(k), 1e-14) << "degree " << k;
            if (k <= static_cast<int>(2 * n - 1))
            {
                EXPECT_NEAR(gauss, monomial_integral(k), 1e-14) << "Gauss degree " << k;
            }
        }
    }
}

TEST(gaussian_quadrature_gauss_kronrod, errors)
{
    vector<double> x(16), w(31), g(16), short_x(15);
    testing::expect_error_at([&] { gaussian_quadrature::gauss_kronrod(15, short_x, w, g, 1e-14, 20); },
                             {"gauss_kronrod", "Math/gaussian_quadrature", 44, "needs 16 values"});
    testing::expect_error_at([&] { gaussian_quadrature::gauss_kronrod(13, x, w, g, 1e-14, 20); },
                             {"gauss_kronrod", "Math/gaussian_quadrature", 58, "no Gauss-Kronrod rule of 13"});
}
}  // namespace
}  // namespace quvira
