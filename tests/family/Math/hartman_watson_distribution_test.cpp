#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Math/gaussian_quadrature.h"
#include "Core/logger.h"
#include "Math/hartman_watson_distribution.h"
#include "support/expect_error.h"

namespace quvira
{
namespace
{
// The two Kronrod sets as the Cheyette model lays them out.
struct kronrod_sets
{
    vector<double> nodes, weights, fine_nodes, fine_weights;
    kronrod_sets() : nodes(16), weights(31), fine_nodes(25), fine_weights(49)
    {
        make(15, nodes, weights);
        make(24, fine_nodes, fine_weights);
    }
    static void make(size_t n, vector<double>& x, vector<double>& w)
    {
        vector<double> scratch(n + 1);
        gaussian_quadrature::gauss_kronrod(n, x, w, scratch, 1e-14, 20);
        for (size_t i = 0; i < n; ++i)
            w[2 * n - i] = w[i];
    }
};

struct mixture
{
    vector<double> weights, nodes;
    explicit mixture(double variance) : weights(31), nodes(31)
    {
        static kronrod_sets const sets;
        hartman_watson_distribution::cheyette_density(weights, nodes, variance, sets.nodes, sets.weights,
                                                      sets.fine_nodes, sets.fine_weights);
    }
    template <typename F>
    double expect(F f) const
    {
        double sum = 0.0;
        for (size_t i = 0; i < 31; ++i)
            sum += weights[i] * f(nodes[i]);
        return sum;
    }
};

// r = X_V / A_V for X = exp(W - v/2), A = int_0^V X^2 dv: mean and standard error of r, and means of
// 1/r, by trapezoids over `steps` steps.
struct direct_sample
{
    double mean = 0.0, error = 0.0;
    direct_sample(double V, size_t paths, size_t steps)
    {
        std::mt19937_64                  engine(20251216);
        std::normal_distribution<double> normal;
        double const                     dv = V / static_cast<double>(steps);
        double                           sum = 0.0, sum2 = 0.0;
        for (size_t p = 0; p < paths; ++p)
        {
            double w = 0.0, a = 0.0, x2 = 1.0;
            for (size_t k = 1; k <= steps; ++k)
            {
                w += std::sqrt(dv) * normal(engine);
                double const next = std::exp(2.0 * w - static_cast<double>(k) * dv);
                a += 0.5 * dv * (x2 + next);
                x2 = next;
            }
            double const r = std::sqrt(x2) / a;
            sum += r;
            sum2 += r * r;
        }
        double const n = static_cast<double>(paths);
        mean           = sum / n;
        error          = std::sqrt((sum2 / n - mean * mean) / n);
    }
};

// Cumulative distribution at x of the inverse Gaussian of mean 1 and shape lambda.
double inverse_gaussian_cdf(double x, double lambda)
{
    if (!(x > 0.0))
        return 0.0;
    auto normal_cdf = [](double v) { return 0.5 * std::erfc(-v / std::sqrt(2.0)); };
    double const a  = std::sqrt(lambda / x);
    return normal_cdf(a * (x - 1.0)) + std::exp(2.0 * lambda) * normal_cdf(-a * (x + 1.0));
}

// A one-period payer swaption (expiry t0, payment t1, accrual 1) priced as the mixture over the nodes x
// of conditional first-passage prices: discount factors P_j exp((G_j - G_0) - y ((G_j + x)^2 -
// (G_0 + x)^2) / 2), the exercise boundary y* where the swap is worth zero, exercise weights
// 1 - F_IG(y* m, m) at m = G_j + x. Deep in the money the mixture is the intrinsic swap value.
TEST(hartman_watson_distribution_cheyette_density, deep_in_the_money_mixture_is_intrinsic)
{
    double const P0 = 0.97, P1 = 0.94, G0 = 0.3, G1 = 1.2;
    for (double V : {0.01, 0.25})
    {
        mixture const m(V);
        for (double K : {-0.9, -2.0})  // at -2 no boundary exists: exercise everywhere
        {
            double const price = m.expect([&](double x) {
                double const delta    = (G1 + x) * (G1 + x) - (G0 + x) * (G0 + x);
                double const boundary = 2.0 * ((G1 - G0) - std::log(P0 / ((1.0 + K) * P1))) / delta;
                auto exercise = [&](double g) { return 1.0 - inverse_gaussian_cdf(boundary * (g + x), g + x); };
                return P0 * exercise(G0) - (1.0 + K) * P1 * exercise(G1);
            });
            EXPECT_NEAR(price, P0 - (1.0 + K) * P1, 1e-14) << "V " << V << " K " << K;
        }
    }
}

// Beyond a total variance of 8 the law is still given, with a warning (once per process: earlier tests of this
// process may have raised it already), and none up to 8.
TEST(hartman_watson_distribution_cheyette_density, warns_beyond_the_accurate_variance)
{
    std::vector<std::string> lines;
    logger::sink_type const  previous = logger::set_sink([&](std::string const& l) { lines.push_back(l); });
    mixture const            inside(8.0);
    EXPECT_TRUE(lines.empty());
    mixture const beyond(16.0), again(16.0);
    logger::set_sink(previous);
    EXPECT_NEAR(beyond.expect([](double) { return 1.0; }), 1.0, 1e-14);
    ASSERT_LE(lines.size(), 1u);
    for (auto const& l : lines)
        EXPECT_NE(l.find("cheyette_density: the law of the state ratio holds up to a total variance of 8; at 16"),
                  std::string::npos)
            << l;
}

// The largest variance allowed still gives a law: positive normal nodes, weights summing to one, the exact mean.
TEST(hartman_watson_distribution_cheyette_density, largest_variance)
{
    mixture const m(600.0);
    EXPECT_NEAR(m.expect([](double) { return 1.0; }), 1.0, 1e-14);
    for (size_t i = 0; i < 31; ++i)
        EXPECT_TRUE(std::isnormal(m.nodes[i]) && m.nodes[i] > 0.0) << i << " " << m.nodes[i];
    EXPECT_NEAR(m.expect([](double r) { return 1.0 / r; }) / std::expm1(600.0), 1.0, 1e-12);
}

// Total variances from a short expiry at a small skew (0.001) to a long one at a large skew (1).
TEST(hartman_watson_distribution_cheyette_density, weights_moments_and_direct_sampling)
{
    for (double V : {0.001, 0.01, 0.25, 1.0})
    {
        SCOPED_TRACE(V);
        mixture const m(V);
        EXPECT_NEAR(m.expect([](double) { return 1.0; }), 1.0, 1e-14);
        for (size_t i = 0; i < 31; ++i)
        {
            EXPECT_GE(m.weights[i], 0.0);
            EXPECT_GT(m.nodes[i], 0.0);
        }
        // E[1/r] = E[A] = expm1(V); the second and third moments of Z = 1/r (from the moment equations
        // m_n' = n m_(n-1) + n(n+1)/2 m_n of its diffusion) are not fitted.
        double const m1 = std::expm1(V), m2 = std::expm1(3.0 * V) / 3.0 - m1;
        double const m3 = std::expm1(6.0 * V) / 15.0 - std::expm1(3.0 * V) / 3.0 + 0.6 * m1;
        EXPECT_NEAR(m.expect([](double r) { return 1.0 / r; }) / m1, 1.0, 1e-12);
        EXPECT_NEAR(m.expect([](double r) { return 1.0 / (r * r); }) / m2, 1.0, 1e-4);
        EXPECT_NEAR(m.expect([](double r) { return 1.0 / (r * r * r); }) / m3, 1.0, 2e-4);

        direct_sample const direct(V, 20000, 100);
        EXPECT_NEAR(m.expect([](double r) { return r; }), direct.mean, 3.0 * direct.error);
    }
}

TEST(hartman_watson_distribution_cheyette_density, errors)
{
    kronrod_sets const sets;
    vector<double>     a(31), b(31), short_b(30);
    auto call = [&](vector<double>& nodes_out, double V) {
        hartman_watson_distribution::cheyette_density(a, nodes_out, V, sets.nodes, sets.weights, sets.fine_nodes,
                                                      sets.fine_weights);
    };
    std::string const file = "Math/hartman_watson_distribution";
    for (double V : {0.0, -1.0, std::nan("")})
        testing::expect_error_at([&] { call(b, V); }, {"cheyette_density", file, 367, "must be positive and finite"});
    // Beyond it the nodes would leave the normal numbers, and e^V overflow into NaN weights soon after.
    for (double V : {600.5, 710.0, 1e4})
        testing::expect_error_at([&] { call(b, V); },
                                 {"cheyette_density", file, 378, "must be at most 600, where the law's nodes stay"});
    testing::expect_error_at([&] { call(short_b, 0.1); },
                             {"cheyette_density", file, 372, "hold 31 and 30 values for a rule of 31"});
    testing::expect_error_at(
        [&] {
            hartman_watson_distribution::cheyette_density(a, b, 0.1, sets.nodes, sets.fine_weights, sets.fine_nodes,
                                                          sets.fine_weights);
        },
        {"cheyette_density", file, 355, "the coarse rule has 16 nodes and 49 weights"});
}
}  // namespace
}  // namespace quvira
