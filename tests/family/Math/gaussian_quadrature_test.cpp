#include <gtest/gtest.h>

#include <cmath>

#include "Core/error.h"
#include "Math/gaussian_quadrature.h"

namespace quvira
{
namespace
{
// The rule as the Black-Karasinski model scales it: an expectation over a standard normal variable.
struct normal_rule
{
    vector<double> nodes, weights;
    explicit normal_rule(int n, bool increasing = true)
    {
        gaussian_quadrature::gauss_hermite_coefficients(n, nodes, weights, increasing, 2.220446049250313e-16, 20);
        for (double& u : nodes)
            u *= 1.4142135623730951;
        for (double& w : weights)
            w /= 1.772453850905516;
    }
    double moment(int power) const
    {
        double sum = 0.0;
        for (size_t i = 0; i < nodes.size(); ++i)
            sum += weights[i] * std::pow(nodes[i], power);
        return sum;
    }
};

TEST(gauss_hermite_coefficients_moments, normal_moments_exact_up_to_degree_2n_minus_1)
{
    for (int n : {1, 2, 5, 20})
    {
        normal_rule const rule(n);
        ASSERT_EQ(rule.nodes.size(), static_cast<size_t>(n));
        double double_factorial = 1.0;  // (2k - 1)!!
        for (int k = 0; 2 * k <= 2 * n - 1; ++k)
        {
            if (k > 0)
                double_factorial *= 2 * k - 1;
            EXPECT_NEAR(rule.moment(2 * k), double_factorial, 4e-14 * double_factorial) << "n " << n << " k " << k;
            EXPECT_NEAR(rule.moment(2 * k + 1), 0.0, 1e-13 * double_factorial) << "n " << n << " k " << k;
        }
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(rule.nodes[i], -rule.nodes[n - 1 - i]);
            EXPECT_EQ(rule.weights[i], rule.weights[n - 1 - i]);
            if (i > 0)
            {
                EXPECT_LT(rule.nodes[i - 1], rule.nodes[i]);
            }
        }
    }
}

TEST(gauss_hermite_coefficients_moments, one_point_is_zero_with_unit_weight)
{
    normal_rule const rule(1);
    EXPECT_EQ(rule.nodes[0], 0.0);
    EXPECT_NEAR(rule.weights[0], 1.0, 2.220446049250313e-16);
}

TEST(gauss_hermite_coefficients_arguments, order_empty_rule_and_bad_counts)
{
    normal_rule const up(6), down(6, false);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(down.nodes[i], up.nodes[5 - i]);
        EXPECT_EQ(down.weights[i], up.weights[5 - i]);
    }

    vector<double> nodes, weights;
    gaussian_quadrature::gauss_hermite_coefficients(0, nodes, weights, true, 1e-16, 20);
    EXPECT_EQ(nodes.data(), nullptr);
    EXPECT_EQ(weights.data(), nullptr);

    EXPECT_THROW(gaussian_quadrature::gauss_hermite_coefficients(-1, nodes, weights, true, 1e-16, 20), Error);
    vector<double> short_nodes(2), enough(3);
    EXPECT_THROW(gaussian_quadrature::gauss_hermite_coefficients(3, short_nodes, enough, true, 1e-16, 20), Error);
}
}  // namespace
}  // namespace quvira
